#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "model/input_stream.h"

namespace pdfseal {

struct CObjRef {
    uint32_t number = 0;
    uint32_t generation = 0;

    bool operator==(const CObjRef&) const = default;
};

/// For `joined`: " 12 0 R ".
void append_piece(std::string& text, CObjRef reference);

/// One PDF value, and where it stands in the file. Asking a value for what it is not gives null, nothing or the
/// fallback, so a reader can follow a path without checking each step.
struct CObj {
    enum class Kind : uint8_t {
        kNull,
        kWord,  ///< true, false, or something that is no PDF at all
        kInteger,
        kReal,
        kName,
        kString,
        kHexString,
        kByteList,  ///< an array that the signature formats use for bytes; megabytes of it are kept as `text`
        kReference,
        kArray,
        kDictionary,
    };
    struct Entry;

    Kind kind = Kind::kNull;
    Span span;
    double number = 0;
    CObjRef reference;
    std::string text;  ///< of a word, a name (without its slash) or a string; escapes are decoded
    std::vector<CObj> items;
    std::vector<Entry> entries;  ///< sorted by key; those of one key stay in the file's order

    static const CObj& null();

    bool is_null() const { return kind == Kind::kNull; }
    bool is_integer() const { return kind == Kind::kInteger; }
    bool is_number() const { return is_integer() || kind == Kind::kReal; }
    bool is_name(std::string_view name) const { return kind == Kind::kName && text == name; }
    bool is_string() const { return kind == Kind::kString || kind == Kind::kHexString; }
    bool is_reference() const { return kind == Kind::kReference; }
    bool is_array() const { return kind == Kind::kArray; }
    bool is_dictionary() const { return kind == Kind::kDictionary; }

    /// The fallback also stands for an integer that does not fit.
    int as_int(int fallback = 0) const;
    /// The bytes of a string or a byte list.
    std::string_view as_bytes() const;

    /// Every entry with that key. A well-formed dictionary has at most one.
    std::span<const Entry> find_all(std::string_view key) const;
    /// The value of the last of them, which is the one that viewers take.
    const CObj& operator[](std::string_view key) const;
    bool has(std::string_view key) const { return !(*this)[key].is_null(); }
    /// A key that stands twice, or a value where a key should be: viewers read such a dictionary each in its own way.
    bool has_doubtful_keys() const;
};

struct CObj::Entry {
    std::string key;  ///< empty for a stray value where a key should be
    int64_t key_begin = 0;
    CObj value;
};

/// Whether `after` says what `before` said, however it is spelt. References are compared, not followed.
bool same_value(const CObj& before, const CObj& after);

/// The same for two dictionaries, leaving out the given keys. `after` may hold each of those once at most.
bool same_except(const CObj& before, const CObj& after, std::initializer_list<std::string_view> keys);

/// "12 0 obj", a value, and "endobj" or "stream".
struct IndirectObject {
    enum class Ending {
        kEndobj,
        kStream,    ///< `span` ends where the stream's data begins
        kSloppy,    ///< the value is whole, but more follows it or "endobj" is missing
        kBroken,    ///< the value breaks off
        kTooLarge,  ///< reading was given up, so `references` is incomplete
    };

    CObjRef name;
    Span span;
    CObj value;
    Ending ending = Ending::kBroken;
    /// The numbers of the objects that the value refers to, once for each reference.
    std::vector<uint32_t> references;
    /// Readers may each read it in their own way: a token spelt doubtfully, a word that is no value, an integer
    /// beyond the format's range, a dictionary with a repeated key or a stray value, or more than one value.
    bool is_doubtful = false;
};

}  // namespace pdfseal
