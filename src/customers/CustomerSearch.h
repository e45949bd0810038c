#pragma once
#include <QString>

namespace store {
class Query;
}

// Finding customers by part of a name or a telephone number. The typed text
// is matched literally ("%" and "_" are plain characters) and always travels
// as a bound value; the SQL uses only what every SQL engine has.
namespace customer {

enum class SearchBy {
    Name,    // Gono, Name, Tel1; Latin letters in either case
    Pet,     // PetKinds, PetName, Gono, Name, Tel1 of the pets whose name holds it; either case
    Tel,     // Gono, Name, Tel1 of the customers whose Tel13 holds it
    Mobile,  // Gono, Name, Handphone
};

// Opens q on the matches, by customer number then row. An empty text finds
// nothing.
void openSearch(store::Query* q, SearchBy by, const QString& text);

// Opens q on gono, Name, TEL1, HandPhone of the customers whose name holds
// name as written (an empty name: every named customer), by name.
void openByName(store::Query* q, const QString& name);

} // namespace customer
