#pragma once

#include "model/lexer.h"
#include "model/object.h"

/// Makes values out of tokens. Damage is reported, never thrown, and never makes a read run into the next object.
namespace pdfseal {

/// Reads "12 0 obj" and what follows it, up to "endobj" or the data of a stream. Nothing without such a header.
std::optional<IndirectObject> read_indirect_object(Lexer& lexer);

/// Reads one whole dictionary, such as a trailer.
std::optional<CObj> read_dictionary(Lexer& lexer);

}  // namespace pdfseal
