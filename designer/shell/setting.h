// The Setting dialog (Setting, caption "Setting"): colour and font choices on
// sample labels and lines, written to the settings file on Close.
#ifndef ZELDESK_SETTING_H
#define ZELDESK_SETTING_H

#include <QDialog>
#include <string>

#include "cchost.h"
#include "definition.h"
#include "routecanvas.h"
#include "services.h"
#include "settings.h"

class QComboBox;
class QPushButton;
class QTimer;
namespace cchost {
class ControlWidget;
}

namespace zeldesk {

// The preview area: its back colour is the canvas background; it draws the
// sample lines and reports clicks.
class SamplePicture : public QWidget {
    Q_OBJECT
public:
    explicit SamplePicture(QWidget *parent);
    uint32_t back = 0xFFFFFF;
    LineElement Line1, LIne2, ActiveLine1, ActiveLine2;
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
};

class Setting : public QDialog {
    Q_OBJECT
public:
    // The samples' font at load.
    static constexpr const char *kDefaultFontName = "IPAPGothic";
    static constexpr double kDefaultFontSize = 7.5;

    // Loads the dialog hidden, centred over mainWindow as it is now placed.
    Setting(Definition &def, Settings &settings, const DesignerServices &services, QWidget *mainWindow);
    ~Setting() override;

    // Shows the dialog modally (M_SCREEN_SETTING).
    void showModal();

    // The colours and fonts the samples carry now (at load: their design).
    Appearance sampleValues() const;

    enum Sample { NodeLabel, ActiveNodeLabel, ControlLabel, ActiveControlLabel };
    HCTL sample(Sample s) const;
    // The target text ("Node" ... "Screen BackGround").
    QString target() const;

    SamplePicture *Picture1;
    QComboBox *TargetList;
    QPushButton *C_SET_BC, *C_SET_FC, *C_SET_FONT, *C_CLOSE;
    QTimer *Timer1;

public slots:
    void on_C_SET_BC_clicked();
    void on_C_SET_FC_clicked();
    void on_C_SET_FONT_clicked();
    void on_C_CLOSE_clicked();
    void on_TargetList_activated(int);
    void on_Timer1_timeout();

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void activate();
    void refresh();
    void samplesFromSettings();
    void samplesToSettings();
    void writeAll();
    int labelTarget() const;  // 0..3, or -1 for a line or the background

    Definition &def_;
    Settings &settings_;
    DesignerServices services_;
    QWidget *main_;
    CCHWND form_ = 0;
    cchost::ControlWidget *samples_[4] = {};
};

}  // namespace zeldesk

#endif
