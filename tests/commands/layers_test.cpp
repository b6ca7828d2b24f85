// The layers of the program include one way: a folder of src/ includes its
// own files and those of the layers below it, never one above or beside it
// (the frame calls the domains' bodies; the domains never call back into the
// frame, nor into each other).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace qinghe {
namespace {

const std::filesystem::path kSource = std::filesystem::path(QINGHE_SOURCE_DIR) / "src";

// Every top folder of src/ and its layer, lowest first. The materials and the
// reports share one: both build on the ledger, and neither calls the other.
// The shell knows the frame's answer and state types; the entry points and
// the setup hook in app/ are where the core and the shell meet.
const std::map<std::string, int> kLayers = {
    {"util", 0},    {"db", 1},       {"command_body", 2}, {"ledger", 3}, {"materials", 4},
    {"reports", 4}, {"commands", 5}, {"shell", 6},        {"app", 7},
};

TEST(Layers, EveryFolderOfTheSourceHasItsLayer) {
  std::set<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(kSource))
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  std::set<std::string> listed;
  for (const auto& [folder, layer] : kLayers) listed.insert(folder);
  EXPECT_EQ(folders, listed);
}

TEST(Layers, AFolderIncludesItselfAndTheLayersBelowItOnly) {
  int files = 0;
  for (const auto& [folder, layer] : kLayers) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / folder)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        constexpr std::string_view kInclude = "#include \"";
        if (!line.starts_with(kInclude)) continue;
        const std::size_t slash = line.find('/', kInclude.size());
        if (slash == std::string::npos) continue;  // a header beside the file
        const std::string included = line.substr(kInclude.size(), slash - kInclude.size());
        if (included == folder) continue;
        const auto found = kLayers.find(included);
        if (found == kLayers.end()) {
          ADD_FAILURE() << entry.path().filename() << " in " << folder
                        << " includes a folder without a layer: " << line;
        } else {
          EXPECT_LT(found->second, layer) << entry.path().filename() << " in " << folder << ": " << line;
        }
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qinghe
