#pragma once
#include <QWidget>

// The borderless picture shown while the data directory is prepared.
class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_pic;
};
