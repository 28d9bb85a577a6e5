// The program's name, version and owners, as the window title and the About box show them.
#pragma once

#include <string>
#include <string_view>

namespace tw {

struct ProductInfo {
  std::string name;       // ProductName
  std::string version;    // ProductVersion: the CMake project version
  std::string copyright;  // LegalCopyright
  std::string company;    // CompanyName

  // The values compiled into this build.
  static const ProductInfo& Current();
};

// " %s Version %s" with name and version (the leading blank belongs to it).
std::string MainWindowTitle(const ProductInfo& product);

// " %s Version %s\n\n %s\n %s\n\n Reader DLL Version %s used."
std::string AboutText(const ProductInfo& product, std::string_view libraryVersion);

}  // namespace tw
