/*
 * Looks up postal rows by town name and lets the user pick one. lookup() opens the shared query
 * Dm->QrAnalyze, shows the dialog over it if rows were found, and builds the address from the row
 * the query stands on. The choice passes from the dialog to lookup() through that query, so it has
 * to stay open until the address parts are read.
 */
#include "settings/ui/uPostFind.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "settings/PostalDirectory.h"
#include "store/uDm.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kCaptions[] = {"우편번호", "시도", "시군구", "읍면동", "리", "도서", "번지", "대량발송처"};
const int kWidths[] = {70, 60, 110, 120, 110, 100, 120, 150};

// Closes the shared query however the lookup ends.
struct CloseAfter {
    store::Query* q;
    ~CloseAfter() { q->close(); }
};

QString text(store::Query* q, const char* field) { return q->fieldByName(QString::fromLatin1(field)).asString(); }

} // namespace

TFrmPostFind::TFrmPostFind(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("우편번호 찾기(선택 후 엔터를 누르세요)"));
    store::Query* q = Dm->QrAnalyze;
    // Captions go to fields by position, so their order must match the columns of the opened
    // query. The loop stops at the shorter of the two counts.
    for (int i = 0; i < q->fieldCount() && i < int(std::size(kCaptions)); ++i)
        q->fieldInfo(i).caption = QString::fromUtf8(kCaptions[i]);
    Dm->DsAnalyze->refreshColumns();
    m_grid = new DbGrid(this);
    m_grid->setDataSet(q, Dm->DsAnalyze);
    for (int i = 0; i < int(std::size(kWidths)); ++i)
        m_grid->setColumnWidth(i, kWidths[i]);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TFrmPostFind::selectClicked);

    auto* select = new QPushButton(QStringLiteral("선택"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    select->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(select, &QPushButton::clicked, this, &TFrmPostFind::selectClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ListKeys::install(m_grid, {nullptr, select, nullptr, cancel, nullptr});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_grid);
    main->addLayout(buttons);
    resize(900, 400);
    m_grid->setFocus();
}

void TFrmPostFind::selectClicked()
{
    // Without a current row the dialog stays open, since lookup() reads the address from that row.
    if (Dm->QrAnalyze->recNo() > 0)
        accept();
}

std::optional<PostalAddress> TFrmPostFind::lookup(const QString& typed, QWidget* parent)
{
    store::Query* q = Dm->QrAnalyze;
    // Declared before dlg, so it is destroyed after it: the grid is gone and the address parts
    // have been read by the time close() runs. Early returns and exceptions close the query as
    // well.
    CloseAfter closing{q};
    postal::openByDong(q, typed);
    if (q->isEmpty()) {
        // A new shop has no postal directory yet: say where it comes from.
        Prompter::get().info(postal::isEmpty(Dm->db())
                                 ? QStringLiteral("우편번호 자료가 비어 있습니다.\r기초 등록 → 우편번호 등록에서 "
                                                  "[가져오기]로 우편번호 파일을 불러오세요.")
                                 : QStringLiteral("자료가 없습니다."),
                             parent);
        return std::nullopt;
    }
    TFrmPostFind dlg(parent);
    if (Prompter::get().run(dlg) != QDialog::Accepted)
        return std::nullopt;
    PostalAddress a;
    // Empty parts keep their blank, so line 1 may end in blanks.
    a.line1 = QStringList{text(q, "Sido"), text(q, "Gugun"), text(q, "Dong"), text(q, "Ri"), text(q, "iland")}.join(
        QLatin1Char(' '));
    a.line2 = text(q, "abulk");
    a.code = text(q, "Zipcode");
    return a;
}
