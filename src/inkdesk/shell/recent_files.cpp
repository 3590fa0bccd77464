#include "recent_files.h"

#include "platform/key_tree.h"

namespace key_tree = platform::key_tree;

namespace {

constexpr char kKey[] = R"(software\inkdesk\history)";
constexpr size_t kMostFiles = 10;

std::string value_name(size_t index) {
    return "file" + std::to_string(index);
}

}  // namespace

std::vector<std::string> recent_files() {
    std::vector<std::string> files;
    while (auto file = key_tree::get_text(kKey, value_name(files.size())))
        files.push_back(std::move(*file));
    return files;
}

void add_recent_file(const std::string& path) {
    std::vector<key_tree::NamedValue> values{{value_name(0), path}};
    for (const std::string& file : recent_files()) {
        if (file != path && values.size() < kMostFiles)
            values.push_back({value_name(values.size()), file});
    }
    (void)key_tree::set(kKey, values);
}
