#pragma once

#include <array>

#include "QLInterface.h"
#include "common/log.h"

// The calling conventions of the signing engine and the PDF signature library, told once.

/// Logs `what` and the code unless the code is 0, and says whether it did.
bool failed(uint32_t code, std::string_view what, const char* file = __builtin_FILE(), int line = __builtin_LINE());

/// The same for a code of the PDF signature library, with its message.
bool pdf_failed(unsigned code, std::string_view what, const char* file = __builtin_FILE(), int line = __builtin_LINE());

inline const char* data_of(ByteView bytes) {
    return as_text(bytes).data();
}

/// 0, which every callee refuses, for more than an int can count.
inline int size_of(ByteView bytes) {
    return checked_cast<int>(bytes.size()).value_or(0);
}

/// Copies what an operation of the engine hands out, before its next call takes the buffer back.
uint32_t fetch(QLInterface& engine, uint32_t (QLInterface::*operation)(char*&, int&), Bytes& into);

/// The two /ID texts of the document that a PDFSigner or PDFValidator has parsed.
template <typename Parser>
void read_doc_ids(Parser& parser, std::string& first, std::string& second) {
    constexpr int kCapacity = 255;
    std::array<char, kCapacity + 1> id1{};
    std::array<char, kCapacity + 1> id2{};
    int length1 = kCapacity;
    int length2 = kCapacity;
    if (const unsigned code = parser.getDocID(id1.data(), length1, id2.data(), length2)) {
        QZ_LOG(kWarn) << "获取文档ID错误，rv = " << code;
        return;
    }
    first = id1.data();
    second = id2.data();
}
