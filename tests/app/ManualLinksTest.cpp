// The manual opened by Help > Help Topics: every picture and local link in it resolves, inside
// the page and beside it, so that an installed or offline copy shows no broken picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kDocs = TAGWRIGHT_DOCS_DIR;

std::string ManualText() {
  std::ifstream in(kDocs / "manual.html", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Attributes(const std::string& html, const std::string& name) {
  const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
  std::vector<std::string> values;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), pattern); it != std::sregex_iterator(); ++it) {
    values.push_back((*it)[1].str());
  }
  return values;
}

bool IsExternal(const std::string& target) {
  return target.starts_with("http://") || target.starts_with("https://") || target.starts_with("mailto:");
}

TEST(ManualTest, PicturesAndLinksResolve) {
  const std::string html = ManualText();
  ASSERT_FALSE(html.empty()) << kDocs / "manual.html";

  std::set<std::string> ids;
  for (const std::string& id : Attributes(html, "id")) {
    EXPECT_TRUE(ids.insert(id).second) << "id given twice: " << id;
  }
  for (const std::string& src : Attributes(html, "src")) {
    EXPECT_FALSE(IsExternal(src)) << "the manual must work offline: " << src;
    EXPECT_TRUE(fs::is_regular_file(kDocs / src)) << "missing picture: " << src;
  }
  for (const std::string& href : Attributes(html, "href")) {
    if (IsExternal(href)) continue;
    const std::size_t hash = href.find('#');
    const std::string file = href.substr(0, hash);
    if (!file.empty()) EXPECT_TRUE(fs::is_regular_file(kDocs / file)) << "missing file: " << href;
    if (hash != std::string::npos && (file.empty() || file == "manual.html")) {
      EXPECT_TRUE(ids.contains(href.substr(hash + 1))) << "no such section: " << href;
    }
  }
}

TEST(ManualTest, EveryPageHasItsOwnSection) {
  const std::string html = ManualText();
  // One section per page and window, so that each page's helper edits only its own.
  for (const char* id : {"getting-started", "connecting", "register-page", "terminal", "operations", "ticketing",
                         "desfire", "wiegand", "ksw", "iso-commands", "jewel", "myd", "key-management", "firmware",
                         "des-tool", "settings-file", "defaults-file", "command-line", "troubleshooting"}) {
    EXPECT_NE(html.find(std::string("<section id=\"") + id + "\">"), std::string::npos) << id;
  }
}

}  // namespace
