// Descriptive texts about the document: none of them is signed.

#include <array>

#include "document_content.h"
#include "platform/text.h"
#include "sealer_internal.h"

namespace eseal {
namespace {

// The position in the array is the type number that `DocObject::type` carries for an inline
// object: 3 gives "wdInlineShapePicture", 5 the OLE control. Slot 0 keeps the others aligned, so
// an entry inserted or removed in the middle would mislabel all that follow it.
constexpr std::array<const char*, 12> kInlineTypes = {"",
                                                      "wdInlineShapeEmbeddedOLEObject",
                                                      "wdInlineShapeLinkedOLEObject",
                                                      "wdInlineShapePicture",
                                                      "wdInlineShapeLinkedPicture",
                                                      "wdInlineShapeOLEControlObject",
                                                      "wdInlineShapeHorizontalLine",
                                                      "wdInlineShapePictureHorizontalLine",
                                                      "wdInlineShapeLinkedPictureHorizontalLine",
                                                      "wdInlineShapePictureBullet",
                                                      "wdInlineShapeScriptAnchor",
                                                      "wdInlineShapeOWSAnchor"};
// Indexed by type number like the inline table, but the numbers mean other things here: 3 is a
// chart, 6 a group, 13 a picture. Looking up a floating object in the inline table would give a
// plausible but wrong name.
constexpr std::array<const char*, 25> kFloatingTypes = {"",
                                                        "msoAutoShape",
                                                        "msoCallout",
                                                        "msoChart",
                                                        "msoComment",
                                                        "msoFreeform",
                                                        "msoGroup",
                                                        "msoEmbeddedOLEObject",
                                                        "msoFormControl",
                                                        "msoLine",
                                                        "msoLinkedOLEObject",
                                                        "msoLinkedPicture",
                                                        "msoOLEControlObject",
                                                        "msoPicture",
                                                        "msoPlaceholder",
                                                        "msoTextEffect",
                                                        "msoMedia",
                                                        "msoTextBox",
                                                        "msoScriptAnchor",
                                                        "msoTable",
                                                        "msoCanvas",
                                                        "msoDiagram",
                                                        "msoInk",
                                                        "msoInkComment",
                                                        "msoSmartArt"};

// The array's length is deduced as N, so one function serves both tables and its bound follows
// when a table grows.
template <size_t N>
std::string type_name(const std::array<const char*, N>& names, int type) {
    if (type >= 0 && static_cast<size_t>(type) < N)
        return names[static_cast<size_t>(type)];
    // A number past the table still gets a readable entry: a floating type of 30 is shown as
    // "未知类型30".
    return platform::formatted("未知类型%d", type);
}

// Shared by top-level objects and the members of a group; `lead` carries the line break and, for
// members, the tab. `index` is printed as it comes, so callers pass it counted from 1. The
// object's name is joined on outside the format string, so a percent sign in it stays plain text.
std::string floating_entry(const char* lead, size_t index, const DocObject& o) {
    return platform::formatted("%s第%zu个：类型：%s，名称:", lead, index, type_name(kFloatingTypes, o.type).c_str()) +
           o.name + ";高度:" + content::fixed(o.height, 2) + ";宽度:" + content::fixed(o.width, 2) +
           ";Left:" + content::fixed(o.left, 2) + ";Top:" + content::fixed(o.top, 2) +
           platform::formatted(";Type:%d", o.type);
}

}  // namespace

// Wraps the text of each page in a CDATA section, numbered from 1 in the host's order. Without
// pages the result is a `DocPagesContent` element with nothing in it. Page breaks depend on the
// layout, so the same document may give another result elsewhere.
std::string TextSealer::GetDocContentXML() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?><DocPagesContent>";
    const auto pages = m_host.page_texts();
    for (size_t n = 0; n < pages.size(); ++n) {
        // A "]]>" inside a page would end the section and let the page write XML of its own.
        const auto parts = platform::split(pages[n], "]]>");
        std::string page;
        // Each "]]>" that the split took out is put back across two sections. A page "a]]>b"
        // becomes "a]]]]><![CDATA[>b": the first section holds "a]]", the second ">b", and a
        // parser joins them to the page's own text.
        for (size_t i = 0; i < parts.size(); ++i)
            page += (i == 0 ? "" : "]]]]><![CDATA[>") + parts[i];
        xml += platform::formatted("<pageContent id=\"%zu\"><![CDATA[", n + 1) + page + "]]></pageContent>";
    }
    return xml + "</DocPagesContent>";
}

// Lists inline objects first, then floating ones, and ends with the number of floating seal
// controls. The text is for people to read, and the document's saved flag is the same afterwards
// as before.
std::string TextSealer::GetObjectsReport() {
    // Taken before the first read of the objects, so that a change of the flag during the reading
    // can be undone at the end.
    const bool was_saved = m_host.saved();
    // A list that the host cannot read is reported as one with no objects; the report does not
    // tell the two apart.
    const auto inline_objects = m_host.inline_objects().value_or(std::vector<DocObject>{});
    const auto floating_objects = m_host.floating_objects().value_or(std::vector<DocObject>{});
    std::string inline_part =
        platform::formatted("\r\n当前文档中发现文字层中的对象共%zu个;分别是：", inline_objects.size());
    for (size_t i = 0; i < inline_objects.size(); ++i) {
        const DocObject& o = inline_objects[i];
        inline_part +=
            platform::formatted("\r\n第%zu个：类型：%s，高度:", i + 1, type_name(kInlineTypes, o.type).c_str()) +
            content::fixed(o.height, 2) + ";宽度:" + content::fixed(o.width, 2) +
            ";ScaleHeight:" + content::fixed(o.scale_height, 2) + ";ScaleWidth:" + content::fixed(o.scale_width, 2) +
            platform::formatted(";Type:%d", o.type);
    }
    int seals = 0;
    std::string entries;
    for (size_t j = 0; j < floating_objects.size(); ++j) {
        const DocObject& o = floating_objects[j];
        // A seal is counted but not listed. The entries are numbered by their place in the full
        // list, so a seal in first place would make the next object number 2.
        if (o.type == content::kFloatingControl && o.seal) {
            ++seals;
            continue;
        }
        entries += floating_entry("\r\n", j + 1, o);
        // Only one level is opened: a group inside a group is listed as a member, without its own
        // members.
        if (o.type == content::kGroup || o.type == content::kCanvas) {
            entries += platform::formatted("\r\n\t该类型对象包含%zu个对象，分别为：", o.items.size());
            for (size_t k = 0; k < o.items.size(); ++k)
                entries += floating_entry("\r\n\t", k + 1, o.items[k]);
        }
    }
    // Built after the loop because the heading needs the final seal count: 5 floating objects with
    // 2 seals among them are announced as 3, the number of entries that follow.
    const std::string floating_part = platform::formatted("\r\n\r\n当前文档中发现非文字层中的对象共%d个;分别是：",
                                                          static_cast<int>(floating_objects.size()) - seals) +
                                      entries;
    // Writes the flag only when the reading altered it, and only with the value read at the start,
    // as `set_saved` demands.
    if (m_host.saved() != was_saved)
        m_host.set_saved(was_saved);
    return inline_part + floating_part + platform::formatted("\r\n\r\n当前文档签章对象共%d个。", seals);
}

}  // namespace eseal
