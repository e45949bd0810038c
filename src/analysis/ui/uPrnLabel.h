#pragma once
#include "analysis/PostLabels.h"

class QWidget;
namespace report {
struct Document;
}

// "우편라벨": the postal label sheet over the Label work table, in its order,
// two labels across; each label's texts where the sheet's items put them.
class TFrmprnLabel {
public:
    static QString caption();
    static report::Document document(const analysis::LabelSheet& sheet);
    // Lays the sheet out and shows it in the preview.
    static void preview(const analysis::LabelSheet& sheet, QWidget* parent = nullptr);
};
