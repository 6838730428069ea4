// The Debug menu's inspection windows, shown modeless over the main
// window: global variables (DebugVariable, caption "Variable"), the
// definition record by record (DebugForm, "Debug FMD"), the main window's
// controls (DebugControl, "List of Control"), the header's form ID (DebugFID,
// "Change FormID") and an empty list pair (DebugTQ, "Tavrin").  Each shows a snapshot
// taken when a line or kind is chosen.
#ifndef ZELDESK_DEBUGFORMS_H
#define ZELDESK_DEBUGFORMS_H

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zeldesk {

class MainWindow;

class DebugVariable : public QDialog {
    Q_OBJECT
public:
    explicit DebugVariable(MainWindow &window);
    static const std::vector<std::string> &names();
    // The value line of variable name, or nothing for a name without one.
    std::optional<std::string> valueOf(const std::string &name) const;
    QComboBox *NameList;
    QListWidget *ValueList;
    QPushButton *C_UNLOAD;
public slots:
    void on_NameList_currentIndexChanged(int);
    void on_C_UNLOAD_clicked();

private:
    MainWindow &window_;
};

class DebugForm : public QDialog {
    Q_OBJECT
public:
    explicit DebugForm(MainWindow &window);
    // Rows of kind (the PartList text); row 0 holds the headings.
    std::vector<std::vector<std::string>> rows(const std::string &kind) const;
    QComboBox *PartList;
    QListWidget *PartValue[5];
    QLabel *NumPart;
    QPushButton *C_UNLOAD;
public slots:
    void on_PartList_currentIndexChanged(int);
    void on_C_UNLOAD_clicked();

private:
    MainWindow &window_;
};

class DebugControl : public QDialog {
    Q_OBJECT
public:
    explicit DebugControl(MainWindow &window);
    QListWidget *ControlList, *PName, *PValue;
    QPushButton *C_CLOSE;
public slots:
    void on_ControlList_currentRowChanged(int);
    void on_C_CLOSE_clicked();

private:
    MainWindow &window_;
};

class DebugFID : public QDialog {
    Q_OBJECT
public:
    explicit DebugFID(MainWindow &window);
    QLineEdit *FormID;
    QPushButton *C_OK, *C_CANCEL;
public slots:
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();

private:
    MainWindow &window_;
};

class DebugTQ : public QDialog {
    Q_OBJECT
public:
    explicit DebugTQ(MainWindow &window);
    QListWidget *NameList, *ValueList;
    QPushButton *C_UNLOAD;
public slots:
    void on_C_UNLOAD_clicked();
};

// The Debug menu's windows: each is loaded at its first showing and lives
// until it unloads itself.
class DebugWindows {
public:
    explicit DebugWindows(MainWindow &window) : window_(window) {}
    ~DebugWindows();
    DebugVariable *showVariable();
    DebugForm *showForm();
    DebugControl *showControl();
    DebugFID *showFormID();
    DebugTQ *showTQ();
    DebugVariable *variable() const { return variable_; }
    DebugForm *form() const { return form_; }
    DebugControl *control() const { return control_; }
    DebugFID *formID() const { return fid_; }
    DebugTQ *tq() const { return tq_; }

private:
    template <class T>
    T *show(QPointer<T> &w);
    MainWindow &window_;
    QPointer<DebugVariable> variable_;
    QPointer<DebugForm> form_;
    QPointer<DebugControl> control_;
    QPointer<DebugFID> fid_;
    QPointer<DebugTQ> tq_;
};

}  // namespace zeldesk

#endif
