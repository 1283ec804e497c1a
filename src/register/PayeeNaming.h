#pragma once

#include <QString>

class TableView;

namespace PayeeNaming {

// Payee naming: the first stored mapping of `names` (the Names view, in its order)
// whose bank text occurs in `Payee` (case-insensitive) replaces `Payee` with
// its preferred name and sets `Category` to its major category (empty when it
// has none). A mapping being typed in the Name Lookup window counts only as
// it is stored: a new unstored row is ignored, an edited row counts with its
// stored values. `Found` tells whether a mapping applied; otherwise `Payee`
// and `Category` are unchanged.
void GetRightName(TableView& names, QString& Payee, QString& Category, bool& Found);

} // namespace PayeeNaming
