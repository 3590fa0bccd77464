#pragma once

#include <map>
#include <string>

#include "platform/bytes.h"

/// What the tray sends to a notice server and what it reads of the reply.

/// The request for the notices of an environment: a fixed XML text with the serial in it, sent as UTF-16LE without a
/// byte-order mark, although the text and its header both say UTF-8. Servers expect it so.
std::u16string notice_request_text(std::string_view env_sn);
Bytes notice_request_body(std::string_view env_sn);

/// Titles in the order of their UTF-16 code units.
struct Utf16Order {
    bool operator()(const std::string& a, const std::string& b) const;
};
/// From title to address. A later item of the same title replaces an earlier one.
using TitledAddresses = std::map<std::string, std::string, Utf16Order>;

struct NoticeItems {
    TitledAddresses links;    ///< the channels of the notice window
    TitledAddresses notices;  ///< the titles that scroll in its notice bar
    TitledAddresses ads;      ///< kept, and shown nowhere
};

/// The identifiers that a channel's `paramtype` may ask for.
struct KeyIdentifiers {
    std::string entity_id;
    std::string env_sn;
};

/// The channel's address: `url`, and for `paramtype` "entityid" or "envsn" "?uniqueid=" and the value, which is
/// percent-encoded. It is appended even when `url` has a query already.
std::string channel_address(std::string_view url, std::string_view paramtype, const KeyIdentifiers& ids);

/// The largest reply that is read, more than any that lists a few channels.
constexpr size_t kMaxNoticeReplySize = 1 << 20;

/// The XML reader recurses once for each level of elements, and a reply has three. One that nests deeper is refused
/// before it is read, lest it overflow the stack.
constexpr int kMaxNoticeDepth = 64;

/// The reader compares each attribute of an element with all before it, so the time it takes grows with the square of
/// their number. A link has three; an element with more than this is refused before it is read.
constexpr int kMaxNoticeAttributes = 64;

/// How deeply the XML reader would nest elements if it read `reply`: never less than it does, for any bytes.
int notice_reply_depth(std::string_view reply);

/// Reads a reply: the first element must be `res`, whose `link` children with a `type` are the items. Texts are UTF-8.
/// False, and no items, for anything else.
bool ParseNoticeReply(std::string_view reply, const KeyIdentifiers& ids, NoticeItems& items);

/// An address that may be opened: http or https, with a host. Anything else that a server hands out is refused.
bool is_web_address(std::string_view address);
