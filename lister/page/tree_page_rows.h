#pragma once
// The script a page with rows held back carries: it turns the held rows into the page's own
// elements when they come near the view or when something asks for them.
#include <string_view>

namespace lister {

/// The script's text, as it stands between the page's <script> tags (LF line ends, no CR).
///
/// A page with held rows holds, in place of a run of a folder's rows, an empty
/// `div.clsRows` whose `data-part` names a `<script type="text/x-ramivue-rows">` block holding
/// those rows' records (and a `<script type="text/x-ramivue-labels">` block their labels, one a
/// line), and whose `data-rows`, `data-all` and `data-direct` count the rows the
/// run shows as written, with every folder open and with every folder closed. The script
/// gives each such div the height of its rows, so the scroll bar is true, and replaces it by
/// its rows when it comes within a screen of the view. It offers `RamivueRows`:
///   - `force(open)`: after every made folder was opened or closed, folders made later come
///     out the same way;
///   - `find(text)`: makes every held run whose labels hold `text` (case-insensitive), so the
///     page's own elements can be searched; returns how many runs it made;
///   - `resize()`: gives the lists and places their heights again, after folders were opened
///     or closed;
///   - `makeAll()`: makes every held row.
std::string_view TreePageRowsScript();

}  // namespace lister
