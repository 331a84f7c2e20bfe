// Tests of the user manual as built beside the program: every page and picture it links to is there, every
// anchor exists, every page can be reached from the first page, and no picture is shipped unused.
#include "foundations/ProgramPlaces.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace stelo {
namespace {

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every href and src value of an HTML text.
std::vector<std::string> linksOf(const std::string &html) {
  static const std::regex link(R"re(\b(?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

std::set<std::string> idsOf(const std::string &html) {
  static const std::regex id(R"re(\bid\s*=\s*"([^"]*)")re", std::regex::icase);
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1].str());
  return out;
}

bool external(const std::string &link) { return std::regex_search(link, std::regex("^[a-zA-Z][a-zA-Z0-9+.-]*:")); }

// What is wrong with the manual in folder dir, one line per fault (empty: nothing).
std::vector<std::string> ManualFaults(const fs::path &dir) {
  std::vector<std::string> faults;
  const fs::path root = fs::weakly_canonical(dir);
  std::map<fs::path, std::string> pages; // every .html file, canonical path -> text
  std::set<fs::path> pictures;
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext == ".html") pages[e.path()] = slurp(e.path());
    if (ext == ".png" || ext == ".jpg" || ext == ".svg") pictures.insert(e.path());
  }
  const fs::path first = root / "index.html";
  if (!pages.count(first)) return {"no index.html in " + root.string()};

  std::set<fs::path> reached{first}, used;
  std::vector<fs::path> todo{first};
  while (!todo.empty()) {
    const fs::path page = todo.back();
    todo.pop_back();
    const std::string name = fs::relative(page, root).string();
    for (const std::string &link : linksOf(pages[page])) {
      if (link.empty()) {
        faults.push_back(name + ": empty link");
        continue;
      }
      if (external(link)) {
        if (!link.starts_with("https://")) faults.push_back(name + ": outside link is not https: " + link);
        continue;
      }
      const auto hash = link.find('#');
      const std::string file = link.substr(0, hash), anchor = hash == std::string::npos ? "" : link.substr(hash + 1);
      const fs::path target = file.empty() ? page : fs::weakly_canonical(page.parent_path() / file);
      const std::string rel = fs::relative(target, root).string();
      if (rel.starts_with("..")) {
        faults.push_back(name + ": link leaves the manual: " + link);
        continue;
      }
      if (!fs::is_regular_file(target)) {
        faults.push_back(name + ": missing " + link);
        continue;
      }
      used.insert(target);
      if (pages.count(target)) {
        if (!anchor.empty() && !idsOf(pages[target]).count(anchor))
          faults.push_back(name + ": no anchor #" + anchor + " in " + rel);
        if (reached.insert(target).second) todo.push_back(target);
      }
    }
  }
  for (const auto &[page, text] : pages) {
    if (!reached.count(page)) faults.push_back(fs::relative(page, root).string() + ": not reached from index.html");
    if (text.find("<title>") == std::string::npos) faults.push_back(fs::relative(page, root).string() + ": no title");
  }
  for (const fs::path &p : pictures)
    if (!used.count(p)) faults.push_back(fs::relative(p, root).string() + ": picture used by no page");
  return faults;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines) s += l + "\n";
  return s;
}

const fs::path kManualDir = fs::path(STELO_PROGRAM_DIR) / "manual";

TEST(UserManual, EveryPageAndLinkOfTheInstalledManualResolves) {
  ASSERT_TRUE(fs::is_regular_file(fs::path(STELO_PROGRAM_DIR) / kManualPage))
      << "the build copies docs/manual beside the program";
  const std::vector<std::string> faults = ManualFaults(kManualDir);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

// The checker itself, on a small manual with one fault of each kind.
TEST(UserManual, TheCheckFindsMissingPagesAnchorsPicturesAndOrphans) {
  const fs::path dir = fs::temp_directory_path() / ("stelo_manual_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "images");
  auto put = [&](const std::string &name, const std::string &text) { std::ofstream(dir / name) << text; };
  put("index.html", R"(<title>i</title><a href="a.html#there">a</a> <a href="b.html">b</a> <a href="a.html#nowhere">x</a>
      <img src="images/gone.png"> <a href="http://example.org/">plain</a> <a href="../outside.html">o</a>)");
  put("a.html", R"(<title>a</title><h2 id="there">t</h2><img src="images/used.png"><a href="#there">top</a>)");
  put("orphan.html", "<title>o</title>");
  put("images/used.png", "png");
  put("images/stray.png", "png");
  const std::string faults = joined(ManualFaults(dir));
  fs::remove_all(dir);
  for (const char *expected :
       {"index.html: missing b.html", "index.html: no anchor #nowhere in a.html", "index.html: missing images/gone.png",
        "outside link is not https: http://example.org/", "link leaves the manual: ../outside.html",
        "orphan.html: not reached from index.html", "images/stray.png: picture used by no page"})
    EXPECT_NE(faults.find(expected), std::string::npos) << expected << "\nin:\n" << faults;
  EXPECT_EQ(faults.find("#there"), std::string::npos) << faults;
  EXPECT_EQ(faults.find("used.png"), std::string::npos) << faults;
}

} // namespace
} // namespace stelo
