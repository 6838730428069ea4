// The list of definitions registered on the server (OpnSvFmd, caption "List
// of Registered Form Definition"): open one into the designer or delete one
// from the server.
#ifndef ZELDESK_SERVERDIALOGS_OPNSVFMD_H
#define ZELDESK_SERVERDIALOGS_OPNSVFMD_H

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "servercontext.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zeldesk {

class OpnSvFmd : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "List of Registered Form Definition";

    // updateServerDefinition: the update of a registered definition
    // (Registration::UpdateServerDefinition), used by the save question.
    OpnSvFmd(ServerContext &ctx, std::function<int16_t(const std::string &)> updateServerDefinition);

    // Loading: centres the dialog and lists the definitions.  false when the
    // list is empty (the dialog is then not to be shown).
    bool load();
    bool loaded() const { return loaded_; }
    // Shows the dialog modally until Close or a successful Open.
    void showModal();

    int16_t rowCount() const { return static_cast<int16_t>(noteIds_.size()); }
    const std::vector<int32_t> &noteIds() const { return noteIds_; }

    QListWidget *FmdList;
    QLabel *FmdListTitle;
    QPushButton *C_Open, *C_Delete, *C_Refresh, *C_Close;

public slots:
    void on_C_Open_clicked();
    void on_C_Delete_clicked();
    void on_C_Refresh_clicked();
    void on_C_Close_clicked();
    void on_FmdList_itemSelectionChanged();
    void on_FmdList_itemDoubleClicked(QListWidgetItem *);

protected:
    void reject() override;

private:
    // Lists the rows (header into header when not null); false after a
    // reported failure of the start.
    void list(std::string *header, int16_t *count);
    void selectionButtons();
    bool saveChanges();
    int selectedRow() const;

    ServerContext &ctx_;
    std::function<int16_t(const std::string &)> update_;
    std::vector<int32_t> noteIds_;
    bool loaded_ = false;
};

// The Open Form Definition > Server command once the main window asks for
// it: the session, the dialog loaded (once) and shown when it has rows.
void OpenServerDefinitionCommand(ServerContext &ctx, OpnSvFmd &dialog);

}  // namespace zeldesk

#endif
