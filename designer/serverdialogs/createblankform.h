// Creation of a blank form document (CreateBlankForm, caption "Create Blank
// Form"): a server and a database are chosen by browsing the server's
// directories, and the edited definition goes there in its blank state with
// its initial values.
#ifndef ZELDESK_SERVERDIALOGS_CREATEBLANKFORM_H
#define ZELDESK_SERVERDIALOGS_CREATEBLANKFORM_H

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "servercontext.h"
#include "zeldapi.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zeldesk {

// Writes the in-memory definition as a blank-form definition file.  0 when
// written; nonzero when not (the failure was reported under "Save File").
int16_t WriteBlankFormFile(Definition &def, ZeldApi &zeld, ErrorReport &errors, const std::string &path);

class CreateBlankForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Create Blank Form";

    CreateBlankForm(ServerContext &ctx, ZeldApi &zeld);
    // Activates the dialog and shows it modally; DialogRC afterwards.
    int16_t showModal();
    // Fetches the server list again and resets the browsing.
    void activate();
    // Resource ID of each line of CabinetList.
    const std::vector<std::string> &resourceIDList() const { return resourceIDList_; }
    const std::string &currentDirectory() const { return directory_; }
    int depth() const { return depth_; }

    QGroupBox *CabinetFrame, *DrawerFrame;
    QComboBox *CabinetList;
    QListWidget *DrawerList;
    QLabel *PathName;
    QPushButton *C_OK, *C_CANCEL;

public slots:
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();
    void on_CabinetList_activated(int);
    void on_CabinetList_editTextChanged(const QString &);
    void on_DrawerList_itemClicked(QListWidgetItem *);
    void on_DrawerList_itemDoubleClicked(QListWidgetItem *);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void resetDrawers();
    // Lists dir of the chosen server into the directory lists.
    void listDirectory(const std::string &dir);
    std::string serverName() const;
    void create(int row);

    ServerContext &ctx_;
    // Parallel to CabinetList and DrawerList.
    std::vector<std::string> resourceIDList_, drawerIDList_, drawerTypeList_;
    ZeldApi &zeld_;
    std::string directory_;
    int depth_ = 1;
    bool placed_ = false;
    bool filling_ = false;
};

// The Create Blank Form command: the session, then the dialog.
void CreateBlankFormCommand(ServerContext &ctx, CreateBlankForm &dialog);

}  // namespace zeldesk

#endif
