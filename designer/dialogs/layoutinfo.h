// The layout dialog (LayoutInfo, caption "Layout List"): the spreadsheet,
// program and platform-form layouts of the definition, changed at once in the
// in-memory definition.
#ifndef ZELDESK_LAYOUTINFO_H
#define ZELDESK_LAYOUTINFO_H

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>

#include "definition.h"
#include "errorreport.h"
#include "services.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace zeldesk {

// The server calls Export makes.
class LayoutServer {
public:
    virtual ~LayoutServer() = default;
    // Starts the server session when needed; the session state (1 = ready).
    virtual int16_t EnsureServerSession() = 0;
    // Writes the registered layout file to path; 0 on success.
    virtual int16_t ZELIVBExtractLayout(const std::string &formId, const std::string &layoutId,
                                        const std::string &path) = 0;
};

class LayoutInfo : public QDialog {
    Q_OBJECT
public:
    LayoutInfo(Definition &def, const DesignerServices &services, QWidget *mainWindow, LayoutServer *server,
               ErrorReport *errors);

    // Fills the dialog from the layouts, shows it modally until Close.
    int showModal();
    void activate();

    // Index of the first layout of kind ext ("XLS", "EXE", "QLF"), 0 when none.
    int16_t findLayout(std::string_view ext) const;
    // "Unregistered <file>" or "Registered (<ext>) <layout ID>".
    std::string ShowLayoutStatus(int16_t i) const;

    QCheckBox *CB_Excel, *CB_VBEXE, *CB_LedraForm;
    QLabel *Label_Excel, *Label_VB;
    QPushButton *C_Replace_Excel, *C_Export_Excel, *C_Replace_VB, *C_Export_VB, *C_Close;

public slots:
    void on_CB_Excel_clicked(bool checked);
    void on_CB_VBEXE_clicked(bool checked);
    void on_CB_LedraForm_clicked(bool checked);
    void on_C_Replace_Excel_clicked();
    void on_C_Replace_VB_clicked();
    void on_C_Export_Excel_clicked();
    void on_C_Export_VB_clicked();
    void on_C_Close_clicked();

protected:
    void reject() override;

private:
    struct Kind {
        const char *ext, *filter, *initialName, *removeQuestion;
        QCheckBox *box;
        QLabel *status;
        QPushButton *replace, *exportButton;
    };
    const Kind &kind(bool excel) const { return kinds_[excel ? 0 : 1]; }
    // The chosen file when it passes the extension checks (skip: a layout
    // the third check leaves out).
    std::optional<std::string> chooseLayoutFile(const Kind &k, int16_t skip);
    void fileBoxTicked(const Kind &k, bool checked);
    void replace(const Kind &k);
    void exportLayout(const Kind &k);
    void changed();
    // Whether layout i can be fetched back from the server.
    bool exportable(int16_t i) const;

    Definition &def_;
    DesignerServices services_;
    LayoutServer *server_;
    ErrorReport *errors_;
    Kind kinds_[2];
};

}  // namespace zeldesk

#endif
