#include "app/logic/ProductInfo.h"

namespace tw {

const ProductInfo& ProductInfo::Current() {
  static const ProductInfo info{TAGWRIGHT_PRODUCT_NAME, TAGWRIGHT_VERSION,
                                "Copyright (C) 2024 the Tagwright authors", "Tagwright project"};
  return info;
}

std::string MainWindowTitle(const ProductInfo& product) {
  return " " + product.name + " Version " + product.version;
}

std::string AboutText(const ProductInfo& product, std::string_view libraryVersion) {
  std::string text = " " + product.name + " Version " + product.version + "\n\n ";
  text += product.copyright + "\n " + product.company + "\n\n Reader DLL Version ";
  text += libraryVersion;
  text += " used.";
  return text;
}

}  // namespace tw
