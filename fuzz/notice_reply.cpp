#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tray/notice_exchange.h"

namespace {

/// Deep enough to show where the guard would count short, shallow enough for the reader's stack.
constexpr int kDeepestChecked = 1000;

/// The depth of the elements that the reader built, as far as it read: it keeps each element that it started.
int built_depth(const TiXmlNode& document) {
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending = {{&document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            pending.emplace_back(child, depth + (child->ToElement() ? 1 : 0));
    }
    return deepest;
}

}  // namespace

// Replies are read up to their cap, far longer than the first inputs, which would otherwise set the limit.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static std::string longest = "-max_len=" + std::to_string(kMaxNoticeReplySize);
    if (std::ranges::none_of(arguments, [](std::string_view argument) { return argument.starts_with("-max_len="); }))
        arguments.push_back(longest.data());
    *argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    *argv = arguments.data();
    return 0;
}

// The input is a notice server's reply. Reading it ends, and what it fails to read leaves no items behind. The depth
// by which the guard refuses a reply is never less than that to which the reader nests elements.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply = as_text({data, size});
    NoticeItems items;
    items.ads["earlier"] = "http://n/earlier";
    const bool read = ParseNoticeReply(reply, {"E 1", "ENV"}, items);
    if (!read && !(items.links.empty() && items.notices.empty() && items.ads.empty()))
        std::abort();
    for (const TitledAddresses* addresses : {&items.links, &items.notices, &items.ads}) {
        for (const auto& [title, address] : *addresses)
            is_web_address(address);
    }

    const int measured = notice_reply_depth(reply);
    if (measured <= kDeepestChecked) {
        TiXmlDocument document;
        document.Parse((std::string(reply) + std::string(4, '\0')).c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (built_depth(document) > measured)
            std::abort();
    }
    return 0;
}
