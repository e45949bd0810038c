/*
 * Shows a sum and an average that the caller has already computed and formatted. The boxes take
 * the texts unchanged, and nothing is calculated here.
 */
#include "analysis/ui/uTotal.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmTotal::TFrmTotal(const QString& columnTitle, const QString& sum, const QString& average, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("합계 평균 (") + columnTitle + QLatin1Char(')'));
    m_sum = new QLineEdit(sum, this);
    m_average = new QLineEdit(average, this);
    auto* form = new QFormLayout;
    // Only the first pair names its type and the second is converted to it. The captions are plain
    // char strings, hence fromUtf8 below.
    for (const auto& [caption, box] : {std::pair{"합계", m_sum}, {"평균", m_average}}) {
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        box->setMinimumWidth(180);
        form->addRow(QString::fromUtf8(caption), box);
    }
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(close, 0, Qt::AlignRight);
}
