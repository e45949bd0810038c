/*
 * Maintains the postal code directory in a grid, by hand or by replacing it whole from a text
 * file. The dialog opens its own cursor on Zipcode, and the grid, the input form and the search
 * all share it, so they act on the same current row. Adding and editing set the table's mode
 * before the form opens and cancel whatever is still pending afterwards. The import writes through
 * the database instead of this cursor, so the cursor has to be refreshed before the grid can show
 * the new rows.
 */
#include "settings/ui/uZipcode.h"
#include "base/ProgramDir.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "settings/ZipImport.h"
#include "store/Table.h"
#include "store/TableModel.h"
#include "store/uDm.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

// The second value of each entry is the Zipcode field its box edits, so these names must match the
// table's fields. The boxes follow the order of an address and not that of the grid.
RefForm zipcodeForm()
{
    RefForm f;
    f.caption = QStringLiteral("우편번호 수정");
    f.okText = QStringLiteral("적용");
    f.cancelText = QStringLiteral("취소");
    f.boxes = {{QStringLiteral("시 도"), QStringLiteral("Sido"), RefBox::Hangul, 80},
               {QStringLiteral("시군구"), QStringLiteral("Gugun"), RefBox::Hangul, 150},
               {QStringLiteral("읍면동"), QStringLiteral("Dong"), RefBox::Hangul},
               {QStringLiteral("리"), QStringLiteral("Ri"), RefBox::Hangul},
               {QStringLiteral("번지"), QStringLiteral("Bunji"), RefBox::Text, 150},
               {QStringLiteral("도서"), QStringLiteral("iland"), RefBox::Hangul},
               {QStringLiteral("대량"), QStringLiteral("abulk"), RefBox::Hangul},
               {QStringLiteral("우편번호"), QStringLiteral("Zipcode"), RefBox::Text, 80}};
    return f;
}

// Grid columns in the order shown; the island comes before the lot numbers.
const QStringList kColumns{"Zipcode", "Sido", "Gugun", "Dong", "Ri", "iland", "Bunji", "abulk"};
// Runs parallel to kColumns: both are read with the same index, so a column added, removed or
// moved there needs the same change here. Dong, at index 3, gets 120.
const int kWidths[] = {70, 60, 110, 120, 110, 100, 120, 160};

} // namespace

TFrmZipcodeInput::TFrmZipcodeInput(Table* zipcode, QWidget* parent) : TFrmRefInput(zipcodeForm(), zipcode, parent) {}

TFrmZipcode::TFrmZipcode(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("우편번호 "));
    m_table = new Table(Dm->db(), QStringLiteral("Zipcode"), this);
    m_table->open();
    m_model = new store::TableModel(m_table, this);
    m_grid = new DbGrid(this);
    m_grid->setDataSet(m_table, m_model);
    // Each post or delete rebuilds the model's columns, and the header forgets
    // what was hidden or moved.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFrmZipcode::arrangeColumns);
    // The constructor connects the signal after the model is in place, so the first arrangement is
    // made directly.
    arrangeColumns();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* add = new QPushButton(QStringLiteral("추가"), this);
    auto* edit = new QPushButton(QStringLiteral("수정"), this);
    auto* del = new QPushButton(QStringLiteral("삭제"), this);
    auto* search = new QPushButton(QStringLiteral("검색"), this);
    auto* import = new QPushButton(QStringLiteral("가져오기"), this);
    import->setToolTip(QStringLiteral("우편번호 파일(텍스트)에서 우편번호 전체를 새로 읽어 옵니다."));
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    const QList<QPushButton*> all{add, edit, del, search, import, close};
    for (QPushButton* b : all)
        b->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &TFrmZipcode::addClicked);
    connect(edit, &QPushButton::clicked, this, &TFrmZipcode::editClicked);
    connect(del, &QPushButton::clicked, this, &TFrmZipcode::deleteClicked);
    connect(search, &QPushButton::clicked, this, &TFrmZipcode::searchClicked);
    connect(import, &QPushButton::clicked, this, &TFrmZipcode::importClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Import is left out of the key list and is reached through its button only.
    ListKeys::install(m_grid, {add, edit, del, close, search});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : all)
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_grid);
    main->addLayout(buttons);
    resize(900, 520);
    m_grid->setFocus();
}

TFrmZipcode::~TFrmZipcode()
{
    // A pending row is cancelled before the table is closed. There is no parent for a message,
    // because the dialog is already being destroyed.
    if (m_table->editing())
        guarded(nullptr, [this] { m_table->cancel(); });
    m_table->close();
}

// Hides every field not in kColumns, then places the listed ones from left to right. It runs again
// after each model reset, so it must not depend on the header's earlier state.
void TFrmZipcode::arrangeColumns()
{
    QHeaderView* h = m_grid->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnHidden(c, !kColumns.contains(m_table->fieldInfo(m_model->fieldAt(c)).name));
    for (int i = 0; i < kColumns.size(); ++i) {
        const int logical = m_model->columnOf(m_table->fieldIndex(kColumns[i]));
        if (logical < 0)
            continue;
        // The visual position is looked up afresh on each turn because every move shifts the
        // sections between the old place and the new one. Filling from the left keeps the finished
        // columns still: the next section comes from further right. Moving takes visual positions,
        // while hiding and setting widths take logical ones.
        h->moveSection(h->visualIndex(logical), i);
        m_grid->setColumnWidth(logical, kWidths[i]);
    }
}

void TFrmZipcode::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmZipcode dlg(parent);
        Prompter::get().run(dlg);
    });
}

// The caller must have put the table into edit or insert mode, since the form works on the current
// row.
void TFrmZipcode::runInput()
{
    {
        TFrmZipcodeInput dlg(m_table, this);
        Prompter::get().run(dlg);
    }
    m_grid->setFocus();
}

void TFrmZipcode::addClicked()
{
    guarded(this, [this] {
        m_table->append();
        runInput();
    });
    // If append or the form failed, the guard has already ended the action, and the row would
    // otherwise stay in insert mode and block the list.
    if (m_table->editing())
        guarded(this, [this] { m_table->cancel(); });
}

void TFrmZipcode::editClicked()
{
    guarded(this, [this] {
        if (m_table->isEmpty())
            return;
        m_table->edit();
        runInput();
    });
    if (m_table->editing())
        guarded(this, [this] { m_table->cancel(); });
}

void TFrmZipcode::deleteClicked()
{
    guarded(this, [this] {
        if (m_table->isEmpty())
            return;
        if (Prompter::get().ask(QStringLiteral("선택된 우편번호가 삭제됩니다.\r\r우편번호를 삭제할까요?"),
                                Prompter::Kind::Warning, this))
            m_table->deleteRecord();
    });
    m_grid->setFocus();
}

void TFrmZipcode::searchClicked()
{
    guarded(this, [this] {
        const auto text = Prompter::get().input(QStringLiteral("우편번호 찾기"), QStringLiteral("읍면동을 입력하세요"),
                                                QString(), this);
        // A cancelled prompt and a blank entry both leave the list's order and position as they
        // were.
        if (!text || text->trimmed().isEmpty())
            return;
        // The index has to be chosen before the search, since the key is compared in its order.
        // The list stays sorted by it afterwards, because nothing here switches back.
        m_table->setIndexName(QStringLiteral("Idong"));
        m_table->findNearest({text->trimmed()});
    });
    m_grid->setFocus();
}

// Nothing is written until the file has been read, has given at least one usable row and the user
// has agreed. Unusable lines do not stop the import: they are counted, described in the question
// and left out. An unreadable file, a file without rows or a refusal ends the action with the
// table untouched.
void TFrmZipcode::importClicked()
{
    guarded(this, [this] {
        const QString path = Prompter::get().openFile(QStringLiteral("우편번호 파일 가져오기"), ProgramDir::path(),
                                                      QStringLiteral("텍스트 파일 (*.txt *.csv *.tsv);;모든 파일 (*)"),
                                                      this);
        if (path.isEmpty())
            return;
        zipimport::Parsed file;
        QString why;
        if (!zipimport::readFile(path, &file, &why)) {
            Prompter::get().error(QStringLiteral("우편번호 파일을 읽을 수 없습니다.\r%1").arg(why), this);
            return;
        }
        // Stays empty when every line was usable, so it can be added to either message below
        // without a condition.
        const QString badPart =
            file.bad.isEmpty() ? QString()
                               : QStringLiteral("\r\r잘못된 줄 %1개는 가져오지 않습니다.\r%2")
                                     .arg(file.bad.size())
                                     .arg(zipimport::describe(file.bad));
        if (file.rows.isEmpty()) {
            Prompter::get().message(QStringLiteral("가져올 우편번호가 없습니다.") + badPart, Prompter::Kind::Warning,
                                    this);
            return;
        }
        const int present = m_table->recordCount();
        const QString replace = present > 0
                                    ? QStringLiteral("지금 있는 우편번호 %1건을 모두 지우고 읽은 자료로 바꿀까요?").arg(present)
                                    : QStringLiteral("읽은 우편번호를 등록할까요?");
        // The count is filled in first, then the last two places in a single call. That way a
        // percent sign and digit in the description of a bad line are not taken for another place
        // to fill.
        if (!Prompter::get().ask(
                QStringLiteral("우편번호 %1건을 읽었습니다.%2\r\r%3").arg(file.rows.size()).arg(badPart, replace),
                Prompter::Kind::Question, this))
            return;

        // The range is the number of rows, so the row count passed to the callback can be used
        // directly as the progress value.
        QProgressDialog progress(QStringLiteral("우편번호를 저장하고 있습니다."), QStringLiteral("취소"), 0,
                                 int(file.rows.size()), this);
        progress.setWindowTitle(windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(400);
        // Setting the value of a modal progress dialog also processes events, which is how a click
        // on its cancel button gets noticed during the loop. Returning false from the callback
        // passes that on to replaceAll.
        const bool done = zipimport::replaceAll(*Dm->db(), file.rows, [&](int n, int) {
            progress.setValue(n);
            return !progress.wasCanceled();
        });
        progress.reset();
        // A false result is reported as a cancel; an exception skips this and goes to the guard
        // instead.
        if (!done) {
            Prompter::get().info(QStringLiteral("가져오기를 취소했습니다. 우편번호는 그대로입니다."), this);
            return;
        }
        // The rows were replaced behind this cursor, so it is reread and then set to the first
        // row, as its old position belongs to the former rows.
        m_table->refresh();
        m_table->first();
        Prompter::get().info(QStringLiteral("우편번호 %1건을 가져왔습니다.").arg(file.rows.size())
                                 + (file.bad.isEmpty() ? QString()
                                                       : QStringLiteral("\r잘못된 줄 %1개는 빼었습니다.").arg(file.bad.size())),
                             this);
    });
    m_grid->setFocus();
}
