// Rows of parameterised tests carry their own name (a text field called name,
// or label where name means something else in the row), and that name is both
// the test's name and what a failure prints for the row:
//
//     struct Row { const char *name; ... };
//     using lvtest::operator<<; // in the namespace that declares Row
//     INSTANTIATE_TEST_SUITE_P(X, Y, testing::ValuesIn(kRows), lvtest::RowName());
//
// GoogleTest prints a value with the operator<< that argument-dependent lookup
// finds in the value's own namespace, hence the using-declaration beside the
// rows; a generic PrintTo would tie with GoogleTest's own PrintTo template.
#ifndef LV_TEST_NAMEDROWS_H
#define LV_TEST_NAMEDROWS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace lvtest {

template<typename Row, typename = void>
struct HasLabel : std::false_type {
};
template<typename Row>
struct HasLabel<Row, std::enable_if_t<std::is_convertible_v<decltype(std::declval<const Row &>().label), std::string>>>
    : std::true_type {
};

template<typename Row, typename = void>
struct HasName : std::false_type {
};
template<typename Row>
struct HasName<Row, std::enable_if_t<std::is_convertible_v<decltype(std::declval<const Row &>().name), std::string>>>
    : std::true_type {
};

// A name that is not text (a QByteArray, say) does not make a named row.
template<typename Row>
constexpr bool isNamedRow = HasLabel<Row>::value || HasName<Row>::value;

template<typename Row>
std::string rowName(const Row &row)
{
    if constexpr (HasLabel<Row>::value)
        return row.label;
    else
        return row.name;
}

// A failing row shows as its name, not as the bytes of the struct.
template<typename Row, typename = std::enable_if_t<isNamedRow<Row>>>
std::ostream &operator<<(std::ostream &out, const Row &row)
{
    return out << rowName(row);
}

// A row of a table taken in one byte order, for tables whose every row runs in
// both: named after the row with the order appended.
template<typename Row>
struct InByteOrder {
    const Row *row;
    bool bigEndian;
};

template<typename Row, size_t N>
std::vector<InByteOrder<Row>> inBothByteOrders(const Row (&rows)[N])
{
    std::vector<InByteOrder<Row>> params;
    for (const Row &row : rows)
        for (bool big : {false, true})
            params.push_back({&row, big});
    return params;
}

template<typename Row>
std::ostream &operator<<(std::ostream &out, const InByteOrder<Row> &param)
{
    return out << rowName(*param.row) << (param.bigEndian ? " (big-endian)" : " (little-endian)");
}

// The name generator of every table: a named row's name, a row that is itself
// a string, or a row in one byte order.
struct RowName {
    template<typename Row>
    std::string operator()(const testing::TestParamInfo<Row> &info) const
    {
        if constexpr (std::is_convertible_v<const Row &, std::string>)
            return info.param;
        else
            return rowName(info.param);
    }

    template<typename Row>
    std::string operator()(const testing::TestParamInfo<InByteOrder<Row>> &info) const
    {
        return rowName(*info.param.row) + (info.param.bigEndian ? "_big" : "_little");
    }
};

} // namespace lvtest

#endif
