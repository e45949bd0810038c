/*
 * Turns label measurements into a report with one detail band for each row of the label table. The
 * table must be filled before document or preview is called, because the rows are read while the
 * report is laid out.
 */
#include "analysis/ui/uPrnLabel.h"
#include "platform/report/Report.h"
#include "platform/report/Sources.h"
#include "platform/report/uPreview.h"
#include "store/Table.h"
#include "store/uDm.h"

QString TFrmprnLabel::caption() { return QStringLiteral("우편라벨"); }

report::Document TFrmprnLabel::document(const analysis::LabelSheet& sheet)
{
    report::Report r;
    r.pageSize(sheet.paper).margins(sheet.margins).title(caption());
    r.columns(sheet.across, 0);
    report::Band& label = r.detail().height(sheet.labelHeight);
    for (const analysis::LabelItem& it : analysis::labelItems()) {
        if (it.numberOnly && !sheet.numbers)
            continue;
        // A line of text takes about one and a half times its size.
        const report::Mm at{it.x, it.y, it.width, it.fontSize * 25.4 / 72 * 1.5};
        // The size is in points but the height above is in mm: 10 points give 10 * 25.4 / 72 *
        // 1.5, about 5.3 mm.
        const report::Font font(it.fontSize);
        if (it.field.isEmpty())
            label.text(at, it.text, report::Left, font);
        else
            label.field(at, it.field, {}, report::Left, font);
    }
    store::Table* t = Dm->DbLabel;
    // Labels are placed in the order of No. The index stays set on the shared table afterwards.
    t->setIndexFieldNames(QStringLiteral("No"));
    report::TableSource rows(t);
    return r.layout(rows);
}

void TFrmprnLabel::preview(const analysis::LabelSheet& sheet, QWidget* parent)
{
    TFrmPreview::show(document(sheet), parent);
}
