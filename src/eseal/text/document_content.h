#pragma once

#include <functional>

#include "eseal/writer_host.h"

/// The texts that a word-processor seal signs, read from the host in one fixed way. They are compared byte for byte
/// with what is read at every verification, and seals of both content versions must go on verifying, so each layout
/// below is kept exactly, quirks included. All results are GBK.
namespace eseal::content {

/// Gets the percentage of characters read so far.
using Progress = std::function<void(int percent)>;

/// A number with so many decimals, as "%f" prints it in the C locale, whatever the host's locale is.
std::string fixed(double value, int decimals = 6);

/// The main text, then "_" and the character count when there is one.
std::string doc_text(std::string_view text, int character_count);

// Run descriptors of the whole document: colour and count in hexadecimal, size with six decimals.
std::string doc_colour_runs_old(const TextChars& chars, const Progress& progress = {});
std::string doc_colour_runs(const TextChars& chars, int version, const Progress& progress = {});
std::string doc_colour_size_runs(const TextChars& chars, int version, const Progress& progress = {});
std::string doc_size_runs(const TextChars& chars, int version, const Progress& progress = {});

// A bookmark's text with its runs.
std::string bookmark_text(const TextChars& chars);
/// The characters in reverse order, then the descriptors.
std::string bookmark_colour_runs_old(const TextChars& chars);
std::string bookmark_colour_runs(const TextChars& chars, int version);
std::string bookmark_colour_size_runs(const TextChars& chars, int version);
std::string bookmark_size_runs(const TextChars& chars, int version);

/// The runs that a seal's size and colour switches choose. Seals of the older layout have their own colour runs.
std::string doc_runs(const TextChars& chars, bool size, bool colour, bool old_layout, int version,
                     const Progress& progress = {});
/// A bookmark's text with the runs that the switches choose.
std::string bookmark_runs(const TextChars& chars, bool size, bool colour, bool old_layout, int version);

/// The text of a text box with its runs.
std::string text_frame_text(const TextChars& chars, bool colour, bool size);
/// The text of a table cell, with each character's font values when a switch is on.
std::string cell_content(const TextChars& chars, bool size, bool colour);
std::string comments_text(const std::vector<std::string>& comments);
std::string text_boxes_content(const std::vector<DocObject>& inline_objects,
                               const std::vector<DocObject>& floating_objects, bool colour, bool size);
/// The list of pictures and drawing objects.
std::string shapes_info(const std::vector<DocObject>& inline_objects, const std::vector<DocObject>& floating_objects,
                        int version);

/// Inline objects of these types are embedded controls; floating ones are one type for all controls.
constexpr int kInlineControl = 5;
constexpr int kFloatingControl = 12;
constexpr int kGroup = 6;
constexpr int kCanvas = 20;
constexpr int kTextBox = 17;

}  // namespace eseal::content
