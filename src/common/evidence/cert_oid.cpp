/*
 * Turns CertOID records into JSON and back. `for_each_key` visits the members of a record, and the
 * `read` and `write` overloads call each other through it, down to texts, integers and lists.
 * `parse` does the common part of reading: it decodes the text, checks that the required object is
 * there and runs the reader it is given. Both parsers fill temporary values first, so a failed
 * parse leaves the caller's record as it was.
 */
#include "evidence/cert_oid.h"

#include "common/json.h"
#include "common/log.h"
#include "platform/text.h"

namespace {

/// Each record names its keys here, once, for reading and writing.
template <typename Record, typename Visit>
void for_each_key(Record& record, Visit visit) {
    using Kind = std::remove_const_t<Record>;
// The member's name is also its JSON key, so renaming a member changes the format.
#define KEY(name) visit(#name, record.name)
    if constexpr (std::is_same_v<Kind, CertOID>)
        KEY(DocID), KEY(DocHash), KEY(Signer), KEY(BioFeature), KEY(Media);
    else if constexpr (std::is_same_v<Kind, CertOID::Digest>)
        KEY(Algorithm), KEY(Value);
    else if constexpr (std::is_same_v<Kind, CertOID::Features>)
        KEY(Script), KEY(FingerPrint);
    else if constexpr (std::is_same_v<Kind, CertOID::Handwriting>)
        KEY(Width), KEY(Color), KEY(Count), KEY(RefWidth), KEY(RefHeight), KEY(Data), KEY(Device);
    else if constexpr (std::is_same_v<Kind, CertOID::PenDevice>)
        KEY(DeviceName), KEY(SerialNumber), KEY(SampleRate), KEY(PressMax), KEY(Width), KEY(Height);
    else if constexpr (std::is_same_v<Kind, CertOID::Finger>)
        KEY(Format), KEY(Data), KEY(Hash);
    else
        KEY(Type), KEY(SubType), KEY(Position), KEY(Hash);
#undef KEY
}

// Declared ahead because the overloads for Logo and for records call it before its definition,
// which itself needs those overloads.
template <typename T>
bool read_member(const Json::Value& object, const char* key, T& into);

bool read(const Json::Value& value, std::string& text) {
    if (value.isString())
        text = value.asString();
    return value.isString();
}

bool read(const Json::Value& value, int& number) {
    if (value.isInt())
        number = value.asInt();
    return value.isInt();
}

bool read(const Json::Value& value, CertOID::Logo& logo) {
    const Json::Value& uri = json::member(value, "uri");
    // Only the first element of `uri` is used. Other keys may be absent, but without an array here
    // the logo fails.
    return read_member(value, "meidatype", logo.meidatype) && uri.isArray() && read_member(uri[0], "image", logo.image);
}

template <typename Record>
bool read(const Json::Value& value, Record& record) {
    bool good = value.isObject();
    // After the first bad member the rest are skipped, and the record stays partly filled.
    for_each_key(record, [&](const char* key, auto& member) { good = good && read_member(value, key, member); });
    return good;
}

template <typename Item>
bool read(const Json::Value& value, std::vector<Item>& items) {
    for (const Json::Value& element : value) {
        if (!read(element, items.emplace_back()))
            return false;
    }
    return value.isArray();
}

template <typename T>
bool read_member(const Json::Value& object, const char* key, T& into) {
    const Json::Value& value = json::member(object, key);
    // A null value counts as good and leaves the member as it was, which makes keys optional.
    return value.isNull() || read(value, into);
}

Json::Value write(const std::string& text) {
    return text;
}

Json::Value write(int number) {
    return number;
}

// Declared ahead so that a list member of a record picks this overload and not the one for
// records.
template <typename Item>
Json::Value write(const std::vector<Item>& items);

template <typename Record>
Json::Value write(const Record& record) {
    Json::Value object;
    for_each_key(record, [&](const char* key, const auto& member) { object[key] = write(member); });
    return object;
}

template <typename Item>
Json::Value write(const std::vector<Item>& items) {
    // Made an array from the start, so that an empty list is written as [] and not as null.
    Json::Value array(Json::arrayValue);
    for (const Item& item : items)
        array.append(write(item));
    return array;
}

template <typename Read>
bool parse(std::string_view bytes, const char* required_key, Read read_root) {
    if (bytes.empty())
        return false;
    const std::string text = platform::from_utf8_or_gbk(bytes);
    const auto root = json::read_utf8(text);
    if (!root) {
        QZ_LOG(kError) << "parser json shell parameter failed, content = " << text;
        return false;
    }
    // Since `read_member` accepts absent keys, an empty object would pass as a record; this check
    // refuses it.
    if (!json::member(*root, required_key).isObject() || !read_root(*root)) {
        QZ_LOG(kError) << "parse cert oid jason failed.";
        return false;
    }
    return true;
}

}  // namespace

bool CertOIDParser::parse_cert_oid(CertOID& record, std::string_view json) {
    // The logos are not among the keys visited for a CertOID, so they are carried over; the other
    // members start afresh.
    CertOID parsed{.subjectlogo = record.subjectlogo, .otherlogos = record.otherlogos};
    if (!parse(json, "BioFeature", [&](const Json::Value& root) { return read(root, parsed); }))
        return false;
    record = std::move(parsed);
    return true;
}

bool CertOIDParser::parse_logotype(CertOID& record, std::string_view json) {
    CertOID::Logo subject;
    std::vector<CertOID::Logo> others;
    const auto read_logos = [&](const Json::Value& root) {
        return read_member(root, "subjectlogo", subject) && read_member(root, "otherlogos", others);
    };
    if (!parse(json, "subjectlogo", read_logos))
        return false;
    // When `otherlogos` is absent, `others` is empty and replaces the list that the record had.
    record.subjectlogo = std::move(subject);
    record.otherlogos = std::move(others);
    return true;
}

std::string write_cert_oid(const CertOID& record) {
    std::string text = json::write_compact_utf8(write(record));
    text.pop_back();
    return text;
}
