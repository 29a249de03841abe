/*
 * Supplies, as a constant string, the browser script that brings held rows onto a page. On load
 * the script takes every rows block and labels block out of the page, keyed by its part. It
 * measures one probe row for the row height, sizes each placeholder and open nested list from its
 * counts, and watches the placeholders with an IntersectionObserver whose margin is one screen
 * above and below. A placeholder that comes near is replaced by markup rebuilt from its run's
 * records, and the placeholders inside that markup are then watched in turn. Labels are
 * lower-cased in idle slices of about eight milliseconds, so a find only has to search them.
 */
#include "lister/page/tree_page_rows.h"

namespace lister {

// Returns a view of static storage, so it stays valid for the whole run; substr(1) drops the line
// end the raw string opens with. In the script, a record's link is rebuilt from the previous link
// at its level: with that link "\"a/b/c\"", a shared count of 5 and a rest of "d\"", the link
// becomes "\"a/b/d\"". A find whose text holds the previous find's text searches only the runs
// that find matched and that are still held. makePart makes the runs of its data-holds chain
// outermost first, so each inner place exists before it is made.
std::string_view TreePageRowsScript() {
  // Kept apart from the stylesheet's own script, so that a copy of tree.xsl from an earlier
  // version, or one whose script was edited, still gets pages whose held rows appear.
  static constexpr std::string_view kScript = R"js(
(function () {
  var held = {}, labels = {}, holders = {}, rowHeight = 0, watcher = null, forced = null;
  var lastWanted = "", lastFound = [];  // the last find's text and the runs that held it

  function rowsOf(place) {
    var name = forced === null ? "data-rows" : forced ? "data-all" : "data-direct";
    return Number(place.getAttribute(name)) || 0;
  }

  // The rows a list shows; each open list within, and each held run, is given its height, so
  // that folders out of view, neither laid out nor made, still take their true room.
  function size(list) {
    var n = 0;
    for (var item = list.firstElementChild; item; item = item.nextElementSibling) {
      if (item.className == "clsRows") {
        var rows = rowsOf(item);
        item.style.height = rows * rowHeight + "px";
        n += rows;
        continue;
      }
      if (item.className != "clsItem") continue;
      n++;
      var sub = item.lastElementChild;
      if (sub && sub.tagName == "DIV") {
        var inner = size(sub);
        if (sub.className == "shown") {
          sub.style.containIntrinsicSize = "auto 0px auto " + inner * rowHeight + "px";
          n += inner;
        }
      }
    }
    return n;
  }

  // The list the page's top rows are in: the tree in a page of this version, else the body.
  function Tree() {
    return document.querySelector('div[role="tree"]') || document.body;
  }

  var LABEL = '<span class="clsLabel" onmouseover="MouseOver(this)" onclick="Click(this)" ' +
      'onmouseout="MouseOut(this)" onmousedown="MouseDown(this)" onmouseup="MouseUp(this)" title=';
  var TOGGLE = '><span class="clsSpace" aria-hidden="true" onclick="Expand(this)"><span class=';
  var ROW = '<div class="clsItem" type="parent" role="treeitem" tabindex="-1"';

  // The markup of a held run, from its records (the page writer's WriteRecord says how).
  function markup(text) {
    var f = text.split("<|"), out = [], links = [""], i = 0;
    for (;;) {
      var kind = f[i++];
      if (!kind) break;
      if (kind == "E") {
        out.push("</div></div>");
        links.pop();
        continue;
      }
      if (kind == "S") {
        links[links.length - 1] = f[i++];
        continue;
      }
      if (kind == "P") {
        out.push('<div class="clsRows" data-part="' + f[i] + '" data-rows="' + f[i + 1] +
                 '" data-all="' + f[i + 2] + '" data-direct="' + f[i + 3] + '"></div>');
        i += 4;
        continue;
      }
      var plain = kind.toUpperCase(), folder = plain != "L", open = plain == "F";
      var expanded = plain == "G" ? f[i++] : '"true"';
      var title = f[i++], label = f[i++];
      if (label === "") label = title.slice(1, -1);
      var row = ROW;
      if (!folder) {
        row += '><span class="clsSpace" aria-hidden="true"><span class="clsLeaf">.</span></span>';
      } else if (open) {
        row += ' aria-expanded="true" Expanded=' + expanded + TOGGLE + '"clsExpand">-</span></span>';
      } else {
        row += ' aria-expanded="false" Expanded=' + expanded + TOGGLE +
               '"clsCollapse">+</span></span>';
      }
      row += LABEL + title + ">";
      if (kind != plain) {
        var shared = Number(f[i++]), href = links[links.length - 1].slice(0, shared) + f[i++];
        links[links.length - 1] = href;
        row += "<a href=" + href + " target=" + (f[i++] || '"_blank"') + ">" + label + "</a>";
      } else {
        row += label;
      }
      row += "</span>";
      if (folder) {
        row += '<div role="group" class="' + (open ? "shown" : "hide") + '" Expanded=' + expanded +
               ">";
        links.push(links[links.length - 1]);
      } else {
        row += "</div>";
      }
      out.push(row);
    }
    return out.join("");
  }

  // A run's records; its block is read once, when they are first needed.
  function textOf(part) {
    var data = held[part];
    if (data !== undefined && typeof data != "string") data = held[part] = data.text;
    return data;
  }

  // Turns the held run `place` stands for into the page's own elements, in its place.
  function make(place) {
    var part = place.getAttribute("data-part"), text = textOf(part);
    if (text === undefined) return false;
    delete held[part];
    delete labels[part];
    var maker = document.createElement("template");
    maker.innerHTML = markup(text);
    var rows = maker.content;
    if (forced !== null && typeof Expand == "function") {
      var toggles = rows.querySelectorAll("span.clsSpace[onclick]");
      for (var i = 0; i < toggles.length; i++) {
        var item = toggles[i].parentElement;
        var open = String(item.getAttribute("Expanded")).toLowerCase() == "true";
        if (open != forced) Expand(toggles[i]);
      }
    }
    size(rows);
    var inner = rows.querySelectorAll("div.clsRows");
    for (var j = 0; j < inner.length; j++) {
      holders[inner[j].getAttribute("data-part")] = inner[j];
      if (watcher) watcher.observe(inner[j]);
    }
    if (watcher) watcher.unobserve(place);
    delete holders[part];
    place.parentNode.replaceChild(rows, place);
    return true;
  }

  // Makes the held run `part` and every run it sits in.
  var parentOf = {};
  function makePart(part) {
    var chain = [];
    for (var p = part; p !== undefined && held[p] !== undefined; p = parentOf[p]) {
      chain.push(p);
      if (holders[p]) break;
    }
    for (var i = chain.length - 1; i >= 0; i--) {
      if (holders[chain[i]]) make(holders[chain[i]]);
    }
  }

  function start() {
    var blocks = document.querySelectorAll('script[type="text/x-ramivue-rows"]');
    for (var i = 0; i < blocks.length; i++) {
      var part = blocks[i].getAttribute("data-part");
      held[part] = blocks[i];
      var inner = (blocks[i].getAttribute("data-holds") || "").split(" ");
      for (var j = 0; j < inner.length; j++) if (inner[j]) parentOf[inner[j]] = part;
      blocks[i].parentNode.removeChild(blocks[i]);
    }
    var lists = document.querySelectorAll('script[type="text/x-ramivue-labels"]');
    for (var l = 0; l < lists.length; l++) {
      labels[lists[l].getAttribute("data-part")] = lists[l];
      lists[l].parentNode.removeChild(lists[l]);
    }
    var probe = document.createElement("div");
    probe.className = "clsItem";
    probe.innerHTML = '<span class="clsSpace"><span class="clsLeaf">.</span></span>' +
                      '<span class="clsLabel">.</span>';
    document.body.appendChild(probe);
    rowHeight = probe.getBoundingClientRect().height || 19;
    document.body.removeChild(probe);
    watcher = new IntersectionObserver(function (entries) {
      for (var k = 0; k < entries.length; k++) {
        if (entries[k].isIntersecting) make(entries[k].target);
      }
    }, { rootMargin: "100% 0px" });
    var places = document.querySelectorAll("div.clsRows");
    for (var m = 0; m < places.length; m++) {
      holders[places[m].getAttribute("data-part")] = places[m];
      watcher.observe(places[m]);
    }
    size(Tree());
    setTimeout(readLabels, 0);
  }

  // The labels are read and lower-cased while the page is idle, a few milliseconds at a time,
  // so that the first find only searches them.
  function lowered(part) {
    var list = labels[part];
    if (list !== undefined && typeof list != "string") list = labels[part] = list.text.toLowerCase();
    return list;
  }
  function readLabels() {
    var until = Date.now() + 8, more = false;
    for (var part in labels) {
      if (typeof labels[part] == "string") continue;
      if (Date.now() > until) {
        more = true;
        break;
      }
      lowered(part);
    }
    if (more) setTimeout(readLabels, 0);
  }

  function escaped(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  }

  window.RamivueRows = {
    force: function (open) {
      forced = !!open;
      size(Tree());
    },
    resize: function () {
      size(Tree());
    },
    find: function (text) {
      if (!text) return 0;
      var wanted = escaped(text).toLowerCase(), found = [];
      // As the text is typed, each one holds the one before: only the runs that held that one
      // can hold it, and those of them still held are searched.
      var among = lastWanted && wanted.indexOf(lastWanted) >= 0 ? lastFound : null;
      if (among) {
        for (var k = 0; k < among.length; k++) {
          var kept = held[among[k]] !== undefined ? lowered(among[k]) : undefined;
          if (kept !== undefined && kept.indexOf(wanted) >= 0) found.push(among[k]);
        }
      } else {
        for (var part in held) {
          var list = lowered(part);
          if (list !== undefined && list.indexOf(wanted) >= 0) found.push(part);
        }
      }
      lastWanted = wanted;
      lastFound = found.slice();
      for (var i = 0; i < found.length; i++) makePart(found[i]);
      return found.length;
    },
    makeAll: function () {
      var n = 0;
      for (var again = true; again;) {
        again = false;
        for (var part in holders) {
          if (make(holders[part])) { n++; again = true; }
        }
      }
      return n;
    }
  };
  window.addEventListener("load", start);
})();
)js";
  // The raw string starts with a line end, which the page does not need.
  return kScript.substr(1);
}

}  // namespace lister
