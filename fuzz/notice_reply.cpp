#include <cstdlib>

#include "tray/notice_exchange.h"

// The input is a notice server's reply. Reading it ends, and what it fails to read leaves no items behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NoticeItems items;
    items.ads["earlier"] = "http://n/earlier";
    const bool read = ParseNoticeReply(as_text({data, size}), {"E 1", "ENV"}, items);
    if (!read && !(items.links.empty() && items.notices.empty() && items.ads.empty()))
        std::abort();
    for (const TitledAddresses* addresses : {&items.links, &items.notices, &items.ads}) {
        for (const auto& [title, address] : *addresses)
            is_web_address(address);
    }
    return 0;
}
