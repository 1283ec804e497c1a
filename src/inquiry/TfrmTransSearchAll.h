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

    TableViewModel* model() const { return m_model; }

    QLineEdit* edtSearch;
    QPushButton* btnSearch;
    QTableView* grdResults;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDataModule2& m_dm;
    TableViewModel* m_model;
    bool m_placed = false;
};
