/*
 * Shows the rows of Dm->QrTotal, which the caller has opened, and lets one be taken by button,
 * list key or double click; the choice is simply the query's current row, which the caller reads
 * after Accepted.
 */
#include "customers/ui/uYeyakSelect.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "store/uDm.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmYeyakSelect::TFrmYeyakSelect(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("고객 선택"));
    m_grid = new DbGrid(this);
    m_grid->setDataSet(Dm->QrTotal, Dm->DsTotal);
    auto* choose = new QPushButton(QStringLiteral("선택"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    choose->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &TFrmYeyakSelect::chooseClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TFrmYeyakSelect::chooseClicked);
    ListKeys::install(m_grid, {nullptr, choose, nullptr, cancel, nullptr});
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(choose);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_grid);
    main->addLayout(buttons);
    resize(560, 400);
    // The list has the focus from the start, so a row can be picked by keyboard alone.
    m_grid->setFocus();
}

void TFrmYeyakSelect::chooseClicked()
{
    // Without a row there is nothing to take, and the dialog stays open.
    if (Dm->QrTotal->active() && !Dm->QrTotal->isEmpty())
        accept();
}
