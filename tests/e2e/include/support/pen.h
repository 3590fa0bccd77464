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
    /// Writes a signature into the capture dialog that has opened, and confirms it.
    void write_signature() const;

private:
    std::string capture_dialog() const;

    const Display& m_display;
    Reader& m_reader;
};

}  // namespace support
