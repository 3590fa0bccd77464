#pragma once

#include <optional>
#include <string>
#include <vector>

#include "eseal/seal_ui.h"

namespace eseal {

/// A block of cells: the first row and column count from 1.
struct CellArea {
    int first_row = 1;
    int first_column = 1;
    int rows = 0;
    int columns = 0;

    bool operator==(const CellArea&) const = default;
};

/// The most cells a seal reads at once. A sheet formatted out to its last cell would otherwise need more memory than
/// any machine has; a host gives nothing for a larger area.
constexpr int64_t kLargestGridArea = 1'000'000;

/// The name and size of the font of one script. A value the spreadsheet gives as mixed over the cell's text is nothing.
struct ScriptFont {
    std::optional<std::string> name;
    /// Points.
    std::optional<float> size;

    bool operator==(const ScriptFont&) const = default;
};

/// A cell's font as a seal signs it: the font of the script that its text is drawn in, Western for a text without
/// letters of any script. A value the spreadsheet gives as mixed over the cell's text is nothing.
struct CellFont {
    /// 0xBBGGRR; 0 for the automatic colour.
    std::optional<int32_t> colour = 0;
    std::optional<std::string> name;
    /// Points.
    std::optional<float> size;
    /// A text drawn in more than one script: the fonts of the others, Asian before complex.
    std::vector<ScriptFont> other_scripts;

    bool operator==(const CellFont&) const = default;
};

/// A cell as the spreadsheet shows it.
struct GridCell {
    /// What the cell displays.
    std::string text;
    /// Set when the cell's value is an error; its formula then stands for it.
    bool error = false;
    std::string formula;
    CellFont font;
    /// The spreadsheet shows nothing of the cell: its row or column is hidden, or its format shows none of what it
    /// holds.
    bool hidden = false;

    bool operator==(const GridCell&) const = default;
};

/// The cells of an area, row by row.
struct GridRange {
    CellArea area;
    std::vector<GridCell> cells;
    /// What the conditional formats over the area test and apply, as the host words it; empty without any.
    std::string conditions;
    /// Everything else that the spreadsheet draws the area with, as the host words it: the properties of the cells'
    /// formats, rows, columns and sheet. Empty from a host that gives nothing of it.
    std::string drawn;
    /// What the area holds that a seal made before `drawn` was signed did not cover, as the host names it; empty when
    /// the area holds nothing of the kind. Such a seal verifies only where this is empty.
    std::string uncovered;
};

/// The kinds of drawing objects a seal tells apart.
enum GridShapeType : int {
    kOtherShape = 1,
    kFormControl = 8,
    kSealShape = 12,
    kPictureShape = 13,
};

/// A drawing object on a sheet. Measures are points.
struct GridShape {
    int type = kOtherShape;
    std::string name;
    float height = 0;
    float width = 0;
    float left = 0;
    float top = 0;

    bool operator==(const GridShape&) const = default;
};

/// What a spreadsheet seal needs of its workbook: the sheet that holds it, the workbook's protection, and the seal's
/// own object on the sheet. An adapter implements it over the office suite; tests over a model of a workbook. Texts
/// are UTF-8.
///
/// A reader gives nothing when the sheet cannot be read; a seal is then neither made nor valid.
class CalcHost {
public:
    virtual ~CalcHost() = default;

    /// The same for the hosts of all seals in one workbook, and different for two workbooks.
    virtual const void* workbook() const = 0;
    /// Path and file name; empty for a workbook that was never saved.
    virtual std::string GetWorkbookFullName() = 0;

    // The seal's sheet.

    /// The used area of the seal's sheet, in one piece.
    virtual std::optional<GridRange> used_range() = 0;
    /// An area of the seal's sheet, whichever sheet is active.
    virtual std::optional<GridRange> range(const CellArea& area) = 0;
    /// The drawing objects of the seal's sheet in their order, seals included. An object that cannot be read is
    /// nothing.
    virtual std::optional<std::vector<std::optional<GridShape>>> shapes() = 0;
    /// Selects an area of the seal's sheet.
    virtual void select(const CellArea& area) = 0;

    // The workbook.

    /// Whether the first sheet's contents are protected.
    virtual bool IsWorkbookProtected() = 0;
    /// Protects or unprotects the workbook's structure and every sheet. False when the spreadsheet refuses; the sheets
    /// handled before that stay as they now are.
    virtual bool set_workbook_protection(const std::string& password, bool protect) = 0;
    /// Protects the seal's sheet.
    virtual bool protect_sheet(const std::string& password) = 0;
    /// Whether the workbook has no unsaved changes.
    virtual bool IsWorkbookSaved() = 0;
    /// Only ever given back the flag that `saved` said before.
    virtual void set_saved(bool saved) = 0;

    // The seal's object.

    /// The control's persisted properties have changed: store them with the seal, and draw `picture` (a PNG whose
    /// white is transparent) at the display size.
    virtual void store(const Bytes& properties, const Bytes& picture, PixelSize display) = 0;
    /// What the spreadsheet shows while the pointer rests on the seal, in plain lines; empty for nothing. Stored with
    /// the next `store`.
    virtual void set_tip(const std::string& text) = 0;
    virtual void SetSealObjectVisible(bool visible) = 0;
    /// Whether the spreadsheet draws the seal's object. The workbook keeps this with the object, so a seal hidden when
    /// the workbook was saved is hidden when it is opened again.
    virtual bool object_visible() = 0;
    /// Removes the seal's object from the sheet; false when the spreadsheet refuses.
    virtual bool DeleteSealObject() = 0;
    virtual void set_movable(bool movable) = 0;
};

}  // namespace eseal
