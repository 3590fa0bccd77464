/*
 * Turns a document's characters, comments and drawing objects into GBK strings whose exact bytes
 * are the result that counts, so separators, number formats and the order of appending matter
 * everywhere. The run functions pass characters through `counted`, may drop some by first byte,
 * gather neighbours of equal format, and write each run through `colour_count` or
 * `colour_count_size`. `doc_runs` and `bookmark_runs` pick one of these layouts from the seal's
 * switches. The shown and hidden lists instead record positions, and reach text boxes through
 * `for_each_text_box`. No state is kept between calls, so they may be made in any order.
 */
#include "document_content.h"

#include <charconv>

#include "platform/text.h"

namespace eseal::content {
namespace {

/// A character as the layouts see it: its GBK bytes and the first of them.
struct Counted {
    std::string text;
    // From 0 to 255, and 0 when the conversion yields no bytes; such a character then falls under
    // every test for control characters.
    unsigned first_byte;
    int32_t colour;
    float size;
};

Counted counted(const TextChar& c) {
    std::string text = platform::to_gbk(c.text);
    // Read before `text` is moved from in the return. The cast matters where char is signed: a GBK
    // lead byte lies above 0x7f and would turn negative.
    const unsigned first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    return {std::move(text), first, c.colour, c.size};
}

/// Version 2 leaves out blanks and control characters.
bool skipped_in_version_2(const Counted& c, int version) {
    // The limit includes the plain space, 0x20, along with tabs and line ends. A full-width space
    // stays, as its GBK lead byte is 0xa1.
    return version == 2 && c.first_byte <= 0x20;
}

// Goes through the unsigned type, so a negative colour prints as its 32-bit pattern: -1 gives
// "ffffffff", 255 gives "ff".
std::string hex(int32_t value) {
    return platform::formatted("%x", static_cast<uint32_t>(value));
}

std::string colour_count(int32_t colour, int count) {
    return hex(colour) + "," + hex(count);
}

std::string colour_count_size(int32_t colour, int count, float size) {
    return colour_count(colour, count) + "," + fixed(size);
}

void report(const Progress& progress, int done, size_t total) {
    if (progress && total > 0)
        progress(static_cast<int>(static_cast<int64_t>(done) * 100 / static_cast<int64_t>(total)));
}

/// Measures truncated toward zero, as the version-2 lists print them.
int whole(double value) {
    // 12.9 gives 12 and -3.7 gives -3. Rounding or flooring here would change the bytes of
    // existing lists.
    return static_cast<int>(value);
}

}  // namespace

std::string fixed(double value, int decimals) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return end.ec == std::errc() ? std::string(buffer, end.ptr) : std::string("0");
}

std::string GetDocText(std::string_view text, int character_count) {
    std::string result = platform::to_gbk(text);
    // The count is decimal here, unlike the hexadecimal counts of the run descriptors: "abc" with
    // 3 gives "abc_3", and with 0 just "abc".
    if (character_count != 0)
        result += platform::formatted("_%d", character_count);
    return result;
}

// Starts from an assumed run of colour 0 and writes a descriptor only when the colour changes.
// Colours 0, 0, ff, ff give "0,2;": the run still open at the end is not written. A text that
// starts in another colour begins with "0,0;". No character is skipped, whatever its first byte.
std::string GetDocColorRunsOld(const TextChars& chars, const Progress& progress) {
    std::string result;
    int32_t previous = 0;
    int count = 0;
    int done = 0;
    for (const TextChar& c : chars) {
        if (c.colour == previous) {
            ++count;
        } else {
            result += colour_count(previous, count) + ";";
            count = 0;
            previous = c.colour;
        }
        report(progress, ++done, chars.size());
    }
    return result;
}

// Here each run is written, the last one after the loop, and each descriptor has a leading colon:
// colours 0, 0, ff, ff give ":0,2;:ff,2;". The optional `run` tells "no character yet" from colour
// 0, so no empty run is written at the start.
std::string GetDocColorRuns(const TextChars& chars, int version, const Progress& progress) {
    std::string result;
    std::optional<int32_t> run;
    int count = 0;
    int done = 0;
    for (const TextChar& c : chars) {
        // Skipping comes before the comparison, so a blank of another colour neither ends a run
        // nor adds to it in version 2.
        if (skipped_in_version_2(counted(c), version))
            continue;
        if (run && *run == c.colour) {
            ++count;
        } else {
            if (run)
                result += ":" + colour_count(*run, count) + ";";
            run = c.colour;
            count = 1;
        }
        report(progress, ++done, chars.size());
    }
    if (run && count > 0)
        result += ":" + colour_count(*run, count) + ";";
    return result;
}

// Starts from colour 0 and size 0 with a count of 0, and a change sets the count back to 0, so the
// character that causes it is not counted. Three characters of colour ff and size 12 give
// "0,0,0.000000;:ff,2,12.000000;". Only the closing descriptor has a colon in front.
std::string GetDocColorSizeRuns(const TextChars& chars, int version, const Progress& progress) {
    std::string result;
    int32_t previous_colour = 0;
    float previous_size = 0;
    int count = 0;
    int done = 0;
    for (const TextChar& c : chars) {
        const Counted one = counted(c);
        // Version 1 drops control characters but keeps the space, 0x20; version 2 drops both.
        if ((version == 1 && one.first_byte < 0x20) || skipped_in_version_2(one, version))
            continue;
        if (c.colour == previous_colour && c.size == previous_size) {
            ++count;
        } else {
            result += colour_count_size(previous_colour, count, previous_size) + ";";
            count = 0;
            previous_colour = c.colour;
            previous_size = c.size;
        }
        report(progress, ++done, chars.size());
    }
    // A last run of a single character has a count of 0 after its change and therefore gets no
    // descriptor.
    if (count > 0)
        result += ":" + colour_count_size(previous_colour, count, previous_size) + ";";
    return result;
}

// Counts as `GetDocColorSizeRuns` does, but the colour field is fixed at 0 and no descriptor has a
// colon: three characters of size 12 give "0,0,0.000000;0,2,12.000000;". Version 1 skips nothing
// here, not even control characters.
std::string GetDocSizeRuns(const TextChars& chars, int version, const Progress& progress) {
    std::string result;
    float previous = 0;
    int count = 0;
    int done = 0;
    for (const TextChar& c : chars) {
        if (skipped_in_version_2(counted(c), version))
            continue;
        if (c.size == previous) {
            ++count;
        } else {
            result += colour_count_size(0, count, previous) + ";";
            count = 0;
            previous = c.size;
        }
        report(progress, ++done, chars.size());
    }
    if (count > 0)
        result += colour_count_size(0, count, previous) + ";";
    return result;
}

std::string GetBookmarkText(const TextChars& chars) {
    std::string text;
    for (const TextChar& c : chars)
        text += c.text;
    return platform::to_gbk(text);
}

// "A", "B", "C" in colours 0, 0, ff give "CBA0,2;". The descriptors follow the same counting as
// `GetDocColorRunsOld`, without the run still open at the end.
std::string GetBookmarkColorRunsOld(const TextChars& chars) {
    std::string characters;
    std::string descriptors;
    int32_t previous = 0;
    int count = 0;
    for (const TextChar& c : chars) {
        if (c.colour == previous) {
            ++count;
        } else {
            descriptors += colour_count(previous, count) + ";";
            count = 0;
            previous = c.colour;
        }
        // Whole converted characters go to the front, so the two bytes of a GBK character keep
        // their own order; reversing the finished string would swap them.
        characters.insert(0, counted(c).text);
    }
    return characters + descriptors;
}

namespace {

/// The layout of the three newer bookmark readers: each descriptor follows the last character of its run.
template <typename Same, typename Describe>
std::string bookmark_runs(const TextChars& chars, int version, Same same, Describe describe) {
    std::string result;
    // Points at the first character of the current run inside `chars`, which must not change
    // during the loop. Later characters are compared with this one, not with their neighbour.
    const TextChar* run = nullptr;
    int count = 0;
    for (const TextChar& c : chars) {
        Counted one = counted(c);
        // A skipped character is missing from the text as well as from the count: in version 2, "a
        // b" in colour 0 gives "ab:0,2;" from the colour reader.
        if (skipped_in_version_2(one, version))
            continue;
        if (run && same(*run, c)) {
            ++count;
        } else {
            // The descriptor must go in before the new character's text, which is appended below:
            // "ab" in colour 0 and "c" in ff give "ab:0,2;c:ff,1;".
            if (run)
                result += describe(*run, count);
            run = &c;
            count = 1;
        }
        result += one.text;
    }
    if (run && count > 0)
        result += describe(*run, count);
    return result;
}

}  // namespace

std::string GetBookmarkColorRuns(const TextChars& chars, int version) {
    // Four arguments select the template above; the public `bookmark_runs` takes six without
    // defaults, so the two cannot be confused.
    return bookmark_runs(
        chars, version, [](const TextChar& a, const TextChar& b) { return a.colour == b.colour; },
        [](const TextChar& run, int count) { return ":" + colour_count(run.colour, count) + ";"; });
}

std::string GetBookmarkColorSizeRuns(const TextChars& chars, int version) {
    // Sizes are compared as exact floats, so a difference too small to show in six decimals still
    // splits a run.
    return bookmark_runs(
        chars, version, [](const TextChar& a, const TextChar& b) { return a.colour == b.colour && a.size == b.size; },
        [](const TextChar& run, int count) { return ":" + colour_count_size(run.colour, count, run.size) + ";"; });
}

std::string GetBookmarkSizeRuns(const TextChars& chars, int version) {
    return bookmark_runs(
        chars, version, [](const TextChar& a, const TextChar& b) { return a.size == b.size; },
        [](const TextChar& run, int count) { return ":" + colour_count_size(0, count, run.size) + ";"; });
}

std::string doc_runs(const TextChars& chars, bool size, bool colour, bool old_layout, int version,
                     const Progress& progress) {
    // Both switches must be tested together first, or the single tests below would catch this
    // case. `old_layout` matters only for colour alone, and that older layout takes no version.
    if (size && colour)
        return GetDocColorSizeRuns(chars, version, progress);
    if (size)
        return GetDocSizeRuns(chars, version, progress);
    if (colour)
        return old_layout ? GetDocColorRunsOld(chars, progress) : GetDocColorRuns(chars, version, progress);
    return {};
}

std::string bookmark_runs(const TextChars& chars, bool size, bool colour, bool old_layout, int version) {
    if (size && colour)
        return GetBookmarkColorSizeRuns(chars, version);
    if (size)
        return GetBookmarkSizeRuns(chars, version);
    if (colour)
        return old_layout ? GetBookmarkColorRunsOld(chars) : GetBookmarkColorRuns(chars, version);
    // With both switches off the plain text remains, where `doc_runs` returns nothing, because a
    // bookmark's text is part of its run layouts.
    return GetBookmarkText(chars);
}

// The text of a character is appended before the check for a change, so a descriptor stands after
// the first character of the next run. With colour only, "ab" in ff and "c" in 0, all of size 12,
// give "abc:ff,2,0.000000;:0,1,12.000000;".
std::string GetTextFrameText(const TextChars& chars, bool colour, bool size) {
    std::string result;
    std::optional<TextChar> run;
    int count = 0;
    for (const TextChar& c : chars) {
        const Counted one = counted(c);
        result += one.text;
        // Control characters stay in the text but neither count nor end a run, in either content
        // version.
        if (one.first_byte < 0x20)
            continue;
        if (!run) {
            run = c;
            count = 1;
            continue;
        }
        const bool ends = (colour && size && (c.colour != run->colour || c.size != run->size)) ||
                          (colour && !size && c.colour != run->colour) || (!colour && size && c.size != run->size);
        if (ends) {
            // With colour alone the size is written as zero here, while the closing descriptor
            // after the loop carries the real size. With size alone the colour is that of the
            // run's first character, though later ones may differ.
            result += ":" + colour_count_size(run->colour, count, colour && !size ? 0.0F : run->size) + ";";
            run = c;
            count = 1;
        } else if (colour || size) {
            ++count;
        }
    }
    if (run && count > 0 && (colour || size))
        result += ":" + colour_count_size(run->colour, count, run->size) + ";";
    return result;
}

// Makes no runs: each character carries its own values, and a switch that is off writes zero. "A"
// in colour ff and size 12 gives "A ff,12.000000;" with both switches and "A ff,0.000000;" with
// colour only. The switches come as size, then colour, the reverse of `GetTextFrameText`; the
// compiler would not notice a swap of two bools.
std::string GetSealCellContent(const TextChars& chars, bool size, bool colour) {
    if (!size && !colour)
        return GetBookmarkText(chars);
    std::string result;
    for (const TextChar& c : chars)
        result += counted(c).text + " " + hex(colour ? c.colour : 0) + "," + fixed(size ? c.size : 0.0F) + ";";
    return result;
}

// Numbers from 1 in decimal: two comments "a" and "b" give "1:a;2:b;". An empty comment keeps its
// number and its entry.
std::string GetCommentsText(const std::vector<std::string>& comments) {
    std::string result;
    for (size_t i = 0; i < comments.size(); ++i)
        result += platform::formatted("%zu:", i + 1) + platform::to_gbk(comments[i]) + ";";
    return result;
}

std::string GetTextBoxesContent(const std::vector<DocObject>& inline_objects,
                                const std::vector<DocObject>& floating_objects, bool colour, bool size) {
    // Form text boxes in the text are another suite's controls; this word processor has none to list. Its frames in
    // the text show their text as much as the floating ones.
    std::string result;
    // The number is the place in the whole list, not among text boxes: a picture followed by a
    // text box gives "Inline.2". An inline box without a frame is left out, whereas a floating one
    // below is listed with empty content.
    for (size_t j = 0; j < inline_objects.size(); ++j) {
        const DocObject& object = inline_objects[j];
        if (object.type == kTextBox && object.frame)
            result += platform::formatted("\r\nInline.%zu;Con:(", j + 1) +
                      GetTextFrameText(*object.frame, colour, size) + ")";
    }
    for (size_t i = 0; i < floating_objects.size(); ++i) {
        const DocObject& object = floating_objects[i];
        std::string content;
        if (object.type == kTextBox) {
            content = object.frame ? GetTextFrameText(*object.frame, colour, size) : std::string();
        } else if (object.type == kGroup || object.type == kCanvas) {
            // Looks one level deep: a group inside a group is not opened. A group without text
            // boxes still gets an entry, with nothing between the parentheses.
            for (const DocObject& item : object.items)
                if (item.type == kTextBox)
                    content += "<<" + (item.frame ? GetTextFrameText(*item.frame, colour, size) : "") + ">>";
        } else {
            continue;
        }
        result += platform::formatted("\r\nNo.%zu;Name:;Con:(", i + 1) + content + ")";
    }
    return result;
}

// Positions and lengths count entries of `chars`, not bytes, in hexadecimal. Hidden characters 16
// to 18 give "10,3;" after the label and colon.
std::string GetHiddenRuns(const TextChars& chars, std::string_view where) {
    std::string runs;
    for (size_t i = 0; i < chars.size();) {
        if (!chars[i].hidden) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < chars.size() && chars[i].hidden)
            ++i;
        runs += platform::formatted("%zx,%zx;", start, i - start);
    }
    return runs.empty() ? runs : kHiddenLabel + std::string(where) + ":" + runs;
}

std::string GetShownRuns(const TextChars& chars, std::string_view where) {
    std::string runs;
    for (size_t i = 0; i < chars.size();) {
        const size_t start = i;
        // The first comparison is of the character with itself, so `i` moves on by at least one
        // and the outer loop ends.
        while (i < chars.size() && chars[i].look == chars[start].look)
            ++i;
        runs += platform::formatted("%zx,%zx,", start, i - start) + chars[start].look + ";";
    }
    // Generated texts follow after all the runs. The length is in GBK bytes and marks where the
    // text ends even if it holds ";" or ":" itself: "1." before character 4 gives "@4:2:1.;".
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].generated.empty())
            continue;
        const std::string text = platform::to_gbk(chars[i].generated);
        runs += platform::formatted("@%zx:%zx:", i, text.size()) + text + ";";
    }
    // The label is written even for an empty text, unlike in `GetHiddenRuns`, so an empty result
    // never comes from here.
    return kShownLabel + std::string(where) + ":" + runs;
}

namespace {

/// Calls `each` with the characters of every text box that the document's lists name, and their name.
template <typename Each>
void for_each_text_box(const std::vector<DocObject>& inline_objects, const std::vector<DocObject>& floating_objects,
                       Each each) {
    // Visits inline boxes first, then floating ones, with the items of a group at the group's
    // place; the callers append in this order, so it is part of their output. Names start with a
    // space and count from 1 over the whole list: the second item of the third floating object is
    // " No.3.2". Boxes without a frame are passed over.
    for (size_t j = 0; j < inline_objects.size(); ++j)
        if (inline_objects[j].type == kTextBox && inline_objects[j].frame)
            each(*inline_objects[j].frame, platform::formatted(" Inline.%zu", j + 1));
    for (size_t i = 0; i < floating_objects.size(); ++i) {
        const DocObject& object = floating_objects[i];
        if (object.type == kTextBox && object.frame)
            each(*object.frame, platform::formatted(" No.%zu", i + 1));
        if (object.type != kGroup && object.type != kCanvas)
            continue;
        for (size_t k = 0; k < object.items.size(); ++k)
            if (object.items[k].type == kTextBox && object.items[k].frame)
                each(*object.items[k].frame, platform::formatted(" No.%zu.%zu", i + 1, k + 1));
    }
}

/// Whether an object draws without a text of its own that the seal reads: a picture, a shape, a group, a control, or
/// a text box while text boxes are not read.
bool draws_untexted(const DocObject& o, bool text_boxes) {
    // A text box without a frame counts as drawn even when text boxes are read, since there is no
    // text to list for it. Objects marked as seals are left out, so adding one does not change the
    // list.
    return !o.seal && !(text_boxes && o.type == kTextBox && o.frame);
}

/// Pictures and shapes without text, in the text or floating, each by its kind, size and place: laid over the text,
/// such an object hides it as well as any format.
std::string GetDrawnObjects(const std::vector<DocObject>& inline_objects,
                            const std::vector<DocObject>& floating_objects, bool text_boxes) {
    // Only top-level objects are listed; a group stands for its items by its own size and place. A
    // floating object of type 6, 100.9 wide and 50.2 high at 10, 20 gives "f6,100,50,10,20;".
    // Inline objects have no place in their entry.
    std::string list;
    for (const DocObject& o : inline_objects)
        if (draws_untexted(o, text_boxes))
            list += platform::formatted("i%d,%d,%d;", o.type, whole(o.width), whole(o.height));
    for (const DocObject& o : floating_objects)
        if (draws_untexted(o, text_boxes))
            list += platform::formatted("f%d,%d,%d,%d,%d;", o.type, whole(o.width), whole(o.height), whole(o.left),
                                        whole(o.top));
    return list.empty() ? list : kShownLabel + std::string(" Drawn:") + list;
}

}  // namespace

// `text_boxes` goes to both halves, so a top-level text box with a frame is either read as text or
// listed as drawn, not both and not neither.
std::string GetDocShownText(const TextChars& body, const std::vector<DocObject>& inline_objects,
                            const std::vector<DocObject>& floating_objects, bool text_boxes) {
    std::string result = GetShownRuns(body);
    if (text_boxes)
        for_each_text_box(inline_objects, floating_objects, [&](const TextChars& chars, const std::string& where) {
            result += GetShownRuns(chars, where);
        });
    return result + GetDrawnObjects(inline_objects, floating_objects, text_boxes);
}

std::string GetDocHiddenText(const TextChars& body, const std::vector<DocObject>& inline_objects,
                             const std::vector<DocObject>& floating_objects, bool text_boxes) {
    std::string result = GetHiddenRuns(body);
    if (text_boxes)
        for_each_text_box(inline_objects, floating_objects, [&](const TextChars& chars, const std::string& where) {
            result += GetHiddenRuns(chars, where);
        });
    // Empty only if neither the body nor a visited text box hides a character, since each empty
    // part adds nothing.
    return result;
}

std::string uncovered_by_earlier_forms(const TextChars& chars) {
    for (const TextChar& c : chars)
        if (!c.uncovered.empty())
            return c.uncovered;
    return {};
}

// Looks at the body first, then at drawn objects, then at text boxes, and returns the first
// finding in that order. The list of drawn objects serves only as a test for whether there are
// any.
std::string uncovered_by_earlier_forms(const TextChars& body, const std::vector<DocObject>& inline_objects,
                                       const std::vector<DocObject>& floating_objects, bool text_boxes) {
    std::string found = uncovered_by_earlier_forms(body);
    if (found.empty() && !GetDrawnObjects(inline_objects, floating_objects, text_boxes).empty())
        found = "图片或图形";
    if (text_boxes)
        for_each_text_box(inline_objects, floating_objects, [&](const TextChars& chars, const std::string&) {
            // The walk over the text boxes cannot be stopped early, so this check keeps a later
            // box from replacing the first finding.
            if (found.empty())
                found = uncovered_by_earlier_forms(chars);
        });
    return found;
}

// Entries follow one another without a separator, so the next "No." comes straight after the type
// number. Version 2 writes whole measures and zero scales; other versions write six decimals and
// the real scales.
std::string GetShapesInfo(const std::vector<DocObject>& inline_objects, const std::vector<DocObject>& floating_objects,
                          int version) {
    std::string entries;
    for (size_t j = 0; j < inline_objects.size(); ++j) {
        const DocObject& o = inline_objects[j];
        // A seal left out here still uses up its number and still counts in "InlineShapeCount"
        // below.
        if (version == 2 && o.type == kInlineControl && o.seal)
            continue;
        if (version == 2)
            entries += platform::formatted("No.%zu;Height:%d;Width:%d;ScaleHeight:%d;ScaleWidth:%d;Type:%d", j + 1,
                                           whole(o.height), whole(o.width), 0, 0, o.type);
        else
            entries += platform::formatted("No.%zu;Height:", j + 1) + fixed(o.height) + ";Width:" + fixed(o.width) +
                       ";ScaleHeight:" + fixed(o.scale_height) + ";ScaleWidth:" + fixed(o.scale_width) +
                       platform::formatted(";Type:%d", o.type);
    }
    int controls = 0;
    for (size_t i = 0; i < floating_objects.size(); ++i) {
        const DocObject& o = floating_objects[i];
        // Controls are left out in every version, but the numbers of the others keep the gap: of
        // three floating objects with a control in the middle, "No.1" and "No.3" are listed and
        // "ShapeCount" is 2.
        if (o.type == kFloatingControl) {
            ++controls;
            continue;
        }
        const std::string name = platform::to_gbk(o.name);
        if (version == 2)
            entries +=
                platform::formatted("No.%zu;Name:%s;Height:%d;Width:%d;Left:%d;Top:%d;Type:%d", i + 1, name.c_str(),
                                    whole(o.height), whole(o.width), whole(o.left), whole(o.top), o.type);
        else
            entries += platform::formatted("No.%zu;Name:", i + 1) + name + ";Height:" + fixed(o.height) +
                       ";Width:" + fixed(o.width) + ";Left:" + fixed(o.left) + ";Top:" + fixed(o.top) +
                       platform::formatted(";Type:%d", o.type);
    }
    // The heading stands first but is built last, because the number of controls is known only
    // after the loop.
    return platform::formatted("InlineShapeCount:%zu;ShapeCount:%d\r\n", inline_objects.size(),
                               static_cast<int>(floating_objects.size()) - controls) +
           entries;
}

}  // namespace eseal::content
