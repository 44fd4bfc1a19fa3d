// The country table the program ships: "Data\country.dat" is written with it at start-up when
// missing, and the registration and user information windows fill their country boxes from it.
#pragma once

#include <QByteArray>
#include <QList>

class MemTable;

struct TCountry {
    const char *Code; // ISO 3166-1 numeric, three digits
    const char *Name; // Windows-1252, at most 24 characters
};

// Every country and territory with an ISO 3166-1 code, in the order of their names.
const QList<TCountry> &DefaultCountries();

// Fills a table of the country table's layout (N 4, Name 24) with DefaultCountries.
void FillDefaultCountries(MemTable &countries);
