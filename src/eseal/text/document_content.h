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
std::string GetDocText(std::string_view text, int character_count);

// Run descriptors of the whole document: colour and count in hexadecimal, size with six decimals.
std::string GetDocColorRunsOld(const TextChars& chars, const Progress& progress = {});
std::string GetDocColorRuns(const TextChars& chars, int version, const Progress& progress = {});
std::string GetDocColorSizeRuns(const TextChars& chars, int version, const Progress& progress = {});
std::string GetDocSizeRuns(const TextChars& chars, int version, const Progress& progress = {});

// A bookmark's text with its runs.
std::string GetBookmarkText(const TextChars& chars);
/// The characters in reverse order, then the descriptors.
std::string GetBookmarkColorRunsOld(const TextChars& chars);
std::string GetBookmarkColorRuns(const TextChars& chars, int version);
std::string GetBookmarkColorSizeRuns(const TextChars& chars, int version);
std::string GetBookmarkSizeRuns(const TextChars& chars, int version);

/// The runs that a seal's size and colour switches choose. Seals of the older layout have their own colour runs.
std::string doc_runs(const TextChars& chars, bool size, bool colour, bool old_layout, int version,
                     const Progress& progress = {});
/// A bookmark's text with the runs that the switches choose.
std::string bookmark_runs(const TextChars& chars, bool size, bool colour, bool old_layout, int version);

/// The text of a text box with its runs.
std::string GetTextFrameText(const TextChars& chars, bool colour, bool size);
/// The text of a table cell, with each character's font values when a switch is on.
std::string GetSealCellContent(const TextChars& chars, bool size, bool colour);
std::string GetCommentsText(const std::vector<std::string>& comments);
/// The text boxes that stand in the text as characters come first, each as "\r\nInline.%d;Con:(%s)"; then those that
/// float.
std::string GetTextBoxesContent(const std::vector<DocObject>& inline_objects,
                                const std::vector<DocObject>& floating_objects, bool colour, bool size);
/// Starts the list of the characters that a text hides. Its first byte stands in no document's text, so no text can
/// pass for such a list.
constexpr char kHiddenLabel[] = "\x01HIDDEN";

/// Where a text hides characters: the label, `where`, ":" and "start,count;" in hexadecimal for each run of hidden
/// characters, counted from 0. Empty when nothing is hidden: the content of a text that hides nothing stays as it was.
std::string GetHiddenRuns(const TextChars& chars, std::string_view where = {});
/// The hidden characters of the document's text and, with `text_boxes`, of its text boxes, numbered as
/// `GetTextBoxesContent` numbers them.
std::string GetDocHiddenText(const TextChars& body, const std::vector<DocObject>& inline_objects,
                             const std::vector<DocObject>& floating_objects, bool text_boxes);

/// Starts the list of how each character is drawn and of the text that the word processor draws among them. Seals of
/// earlier forms have none.
constexpr char kShownLabel[] = "\x01SHOWN";

/// Starts where a selection seal's text stands in the document.
constexpr char kPlaceLabel[] = "\x01PLACE:";

/// How a text is drawn: the label, `where`, ":", then "start,count,look;" in hexadecimal for each run of characters
/// of one look, and "@at:length:text;" for each text drawn before the character `at` without being stored.
std::string GetShownRuns(const TextChars& chars, std::string_view where = {});
/// The same for the document's text and, with `text_boxes`, for its text boxes, named as `GetDocHiddenText` names
/// them.
std::string GetDocShownText(const TextChars& body, const std::vector<DocObject>& inline_objects,
                            const std::vector<DocObject>& floating_objects, bool text_boxes);
/// What of the text a seal of an earlier form, which signed no list of how it is drawn, could not have covered: the
/// first such thing for a person to read; empty when there is none.
std::string uncovered_by_earlier_forms(const TextChars& chars);
std::string uncovered_by_earlier_forms(const TextChars& body, const std::vector<DocObject>& inline_objects,
                                       const std::vector<DocObject>& floating_objects, bool text_boxes);

/// The list of pictures and drawing objects.
std::string GetShapesInfo(const std::vector<DocObject>& inline_objects, const std::vector<DocObject>& floating_objects,
                          int version);

/// Inline objects of these types are embedded controls; floating ones are one type for all controls.
constexpr int kInlineControl = 5;
constexpr int kFloatingControl = 12;
constexpr int kGroup = 6;
constexpr int kCanvas = 20;
constexpr int kTextBox = 17;

}  // namespace eseal::content
