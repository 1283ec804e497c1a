#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
class TDataModule2;
class TableViewModel;

// "Search Transactions": finds register rows of every account by payee or
// major category text, by a date written whole, or by amount, and lists them
// from the SearchResults table. Long-lived: hidden on close, the search text
// and the results stay.
class TfrmTransSearchAll : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTransSearchAll(TDataModule2& dm, QWidget* parent = nullptr);

    void btnSearchClick();
    // A double-click on a result: asks for the register to show its row
    // (openRegisterRow), or says that the register no longer holds it.
    void grdResultsDblClick(int row);

    TableViewModel* model() const { return m_model; }

    QLineEdit* edtSearch;
    QPushButton* btnSearch;
    QTableView* grdResults;

signals:
    // The register of `account` is to be shown on its row `rowid`.
    void openRegisterRow(int account, qint64 rowid);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDataModule2& m_dm;
    TableViewModel* m_model;
    bool m_placed = false;
};
