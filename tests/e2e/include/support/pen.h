#pragma once

#include "support/reader.h"

namespace support {

/// A person with a mouse at the reader, which signs with the mouse (ScriptDevice 7). A step that fails throws.
class Pen {
public:
    Pen(const Display& display, Reader& reader) : m_display(display), m_reader(reader) {}

    /// The frame of the topmost sign field on the screen, found by its red, as a person finds it.
    ScreenRect field() const;
    /// Clicks the topmost sign field, writes a signature and confirms it.
    void sign_field() const;
    /// Writes a signature into the capture dialog that has opened, and confirms it unless told otherwise.
    void write_signature(bool confirm = true) const;

    /// Gives the key's PIN in the dialog that asks for it.
    void enter_pin() const;
    /// Puts the picture that follows the mouse into the middle of the document's window.
    void place_stamp() const;

private:
    const Display& m_display;
    Reader& m_reader;
};

}  // namespace support
