<?xml version="1.0" encoding="UTF-8"?>
<!-- Ramivue: renders tree.xml as a collapsible HTML tree. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="no"/>

<xsl:template match="/">
<html lang="zh-CN">
<head>
<script type="text/javascript"><![CDATA[<!--
var CurrentNode = null;
var iconLeaf = "<span class=\"clsLeaf\">.<\/span>";
var iconExpand = "<span class=\"clsExpand\">-<\/span>";
var iconCollapse = "<span class=\"clsCollapse\">+<\/span>";

function Expand(obj) {
  if (!obj || obj.tagName != "SPAN" || obj.className != "clsSpace") return false;
  var item = obj.parentElement;
  var sub = null;
  for (var i = 0; item && i < item.children.length; i++) {
    if (item.children[i].tagName == "DIV") { sub = item.children[i]; break; }
  }
  if (!sub) return false;
  if (String(item.getAttribute("Expanded")).toLowerCase() == "true") {
    obj.innerHTML = iconCollapse;
    item.setAttribute("Expanded", "false");
    sub.className = "hide";
  } else {
    obj.innerHTML = iconExpand;
    item.setAttribute("Expanded", "true");
    sub.className = "shown";
  }
  item.setAttribute("aria-expanded", sub.className == "shown" ? "true" : "false");
  return true;
}

function MouseOver(obj) {
  obj.className = "clsMouseOver";
}

function MouseOut(obj) {
  obj.className = obj.Checked ? "clsCurrentHasFocus" : "clsLabel";
}

function MouseDown(obj) {
  obj.className = "clsMouseDown";
}

function MouseUp(obj) {
  MouseOut(obj);
}

function Click(obj) {
  if (!obj.Checked) {
    if (CurrentNode && CurrentNode != obj) {
      CurrentNode.Checked = false;
      MouseOut(CurrentNode);
    }
    obj.Checked = true;
    CurrentNode = obj;
  } else {
    obj.Checked = false;
    CurrentNode = null;
  }
  MouseOut(obj);
}

// An addition: each open folder is given the height its rows take, so that the scroll bar is
// true while folders out of view are neither laid out nor painted (see the style).
function SizeFolders() {
  var leaf = document.querySelector("div.clsItem:not([Expanded])");
  var row = leaf ? leaf.getBoundingClientRect().height : 0;
  if (!row) return;
  function rows(list) {
    var n = 0;
    for (var item = list.firstElementChild; item; item = item.nextElementSibling) {
      if (item.className != "clsItem") continue;
      n++;
      var sub = item.lastElementChild;
      if (sub && sub.tagName == "DIV") {
        var inner = rows(sub);
        if (sub.className == "shown") {
          sub.style.containIntrinsicSize = "auto 0px auto " + inner * row + "px";
          n += inner;
        }
      }
    }
    return n;
  }
  rows(document.querySelector('div[role="tree"]') || document.body);
}
window.addEventListener("load", SizeFolders);

// An addition: the rows as a tree for the keyboard. One row at a time can be reached with Tab;
// the arrow keys move between the rows shown, Left and Right close and open folders (or go to
// the parent and the first child), and Enter or Space opens or closes a folder.
function Rows() {
  return Array.prototype.filter.call(document.querySelectorAll("div.clsItem"), function (item) {
    return item.offsetParent !== null;
  });
}

function Toggle(item) {
  return item && item.firstElementChild && item.firstElementChild.getAttribute("onclick")
      ? item.firstElementChild : null;
}

function FocusRow(item) {
  if (!item) return;
  var old = document.querySelectorAll('div.clsItem[tabindex="0"]');
  for (var i = 0; i < old.length; i++) old[i].setAttribute("tabindex", "-1");
  item.setAttribute("tabindex", "0");
  item.focus();
}

function RowKey(event) {
  var item = event.target;
  if (!item || item.className != "clsItem") return;
  var open = item.getAttribute("aria-expanded"), toggle = Toggle(item), rows, at;
  switch (event.key) {
    case "Enter": case " ":
      if (!toggle) return;
      Expand(toggle);
      break;
    case "ArrowRight":
      if (open == "false" && toggle) Expand(toggle);
      else if (open == "true") FocusRow(item.querySelector("div.shown > div.clsItem"));
      break;
    case "ArrowLeft":
      if (open == "true" && toggle) Expand(toggle);
      else if (item.parentElement.className == "shown") FocusRow(item.parentElement.parentElement);
      break;
    case "ArrowDown": case "ArrowUp": case "Home": case "End":
      rows = Rows();
      at = rows.indexOf(item);
      if (event.key == "ArrowDown") at++;
      else if (event.key == "ArrowUp") at--;
      else at = event.key == "Home" ? 0 : rows.length - 1;
      if (at >= 0 && at < rows.length) FocusRow(rows[at]);
      break;
    default:
      return;
  }
  if (typeof RamivueRows == "object") RamivueRows.resize();
  event.preventDefault();
}

document.addEventListener("keydown", RowKey);
document.addEventListener("focusin", function (event) {
  if (event.target && event.target.className == "clsItem") FocusRow(event.target);
});
window.addEventListener("load", function () {
  var first = document.querySelector("div.clsItem");
  if (first) first.setAttribute("tabindex", "0");
});
//-->]]></script>
<!-- The last rules are additions. The first ones were written for an engine that gave inline
     boxes a width and a height; here the toggle and the label are made boxes of their own, so
     each toggle is the small square with its sign in the middle, and a row's border and padding
     stay inside its row instead of painting over the descenders of the row above. Folders out
     of view are neither laid out nor painted until scrolled to, so a large tree shows its first
     rows at once; SizeFolders gives each its true height once the page is loaded, which a row
     that never wraps makes the same for every row. -->
<style type="text/css"><![CDATA[
BODY { cursor: default; font-size: 9pt; background-color: #F1F1F1 }
span { padding: 2px 3px; position: relative; display: inline; top: -2px; height: 17px; border: solid 1px #f1f1f1 }
span.clsLabel { }
SPAN.clsSpace { font-family: verdana; position: relative; padding: 3px 2px; top: 0px; width: 17px; margin: 0px; cursor: pointer; cursor: hand; overflow: hidden }
span.clsSpace span { position: relative; width: 11px; height: 11px; border: solid 1px black; background-color: #ffffff }
SPAN.clsCollapse { line-height: 6px; font-size: 9px; overflow: hidden; padding: 1px }
SPAN.clsExpand { padding-left: 1px; overflow: hidden; line-height: 3px; font-size: 13px; padding-top: 3px }
SPAN.clsLeaf { overflow: visible; font-size: 9px; line-height: 3px; padding: 1px 0px 0px 3px }
SPAN.clsMouseOver { background-color: #CCCCCC; border: 1px solid #999999 }
SPAN.clsMouseDown { background-color: #999999; border: 1px solid #999999 }
SPAN.clsCurrentHasFocus { background-color: #FFFFFF; border: 1px solid #999999 }
SPAN.clsCurrentNoFocus { background-color: #F1F1F1; border: 1px solid #999999 }
A { color: black; text-decoration: none }
span.clsUnavailable { height: 0px; padding: 0px; top: 0px; border: none; color: #888888 }
.hide { display: none }
.shown { display: block; margin-left: 15px }
.deeptree IMG { position: relative; cursor: pointer; cursor: hand; top: -2px; margin: 0px; padding: 0px }
.treelabel { font-family: verdana; font-size: 70.5%; color: white }
div.clsItem > span { display: inline-block; box-sizing: border-box; height: auto; top: 0px; vertical-align: middle; line-height: 13px }
span.clsSpace > span { display: block; box-sizing: border-box; width: 11px; height: 11px; padding: 0px; top: 0px; line-height: 9px; text-align: center }
span.clsSpace > span.clsExpand { line-height: 7px }
div.clsItem { white-space: nowrap }
.shown { content-visibility: auto; contain-intrinsic-size: auto 0px auto 19px; width: max-content }
div.clsItem:focus { outline: 1px dotted black }
]]></style>
<title><xsl:value-of select="TreeView/Tree[1]/@Text"/></title>
</head>
<body>
<div role="main">
<div role="tree">
<xsl:apply-templates select="TreeView/Tree"/>
</div>
</div>
</body>
</html>
</xsl:template>

<!-- One node. "Has children" means child elements: folder lines carry whitespace text, so an
     empty folder still has text children and must come out as a leaf. -->
<xsl:template match="Tree">
<div class="clsItem" type="parent" role="treeitem" tabindex="-1">
<xsl:if test="*">
<xsl:attribute name="aria-expanded"><xsl:value-of select="@Expanded = 'true'"/></xsl:attribute>
<xsl:call-template name="expanded-attribute"/>
</xsl:if>
<span class="clsSpace" aria-hidden="true">
<xsl:choose>
<xsl:when test="*">
<xsl:attribute name="onclick">Expand(this)</xsl:attribute>
<xsl:choose>
<xsl:when test="@Expanded = 'true'"><span class="clsExpand">-</span></xsl:when>
<xsl:otherwise><span class="clsCollapse">+</span></xsl:otherwise>
</xsl:choose>
</xsl:when>
<xsl:otherwise><span class="clsLeaf">.</span></xsl:otherwise>
</xsl:choose>
</span>
<span class="clsLabel" onmouseover="MouseOver(this)" onclick="Click(this)" onmouseout="MouseOut(this)" onmousedown="MouseDown(this)" onmouseup="MouseUp(this)" title="{@Text}">
<xsl:choose>
<xsl:when test="@URL">
<a href="{@URL}">
<xsl:attribute name="target">
<xsl:choose>
<xsl:when test="@Target"><xsl:value-of select="@Target"/></xsl:when>
<xsl:otherwise>_blank</xsl:otherwise>
</xsl:choose>
</xsl:attribute>
<xsl:value-of select="@Text"/>
</a>
</xsl:when>
<xsl:otherwise><xsl:value-of select="@Text"/></xsl:otherwise>
</xsl:choose>
</span>
<xsl:if test="*">
<div role="group">
<xsl:attribute name="class">
<xsl:choose>
<xsl:when test="@Expanded = 'true'">shown</xsl:when>
<xsl:otherwise>hide</xsl:otherwise>
</xsl:choose>
</xsl:attribute>
<xsl:call-template name="expanded-attribute"/>
<xsl:apply-templates select="Tree"/>
</div>
</xsl:if>
</div>
</xsl:template>

<!-- The Expanded attribute of a folder's divs: the node's own value, "false" when it has none. -->
<xsl:template name="expanded-attribute">
<xsl:attribute name="Expanded">
<xsl:choose>
<xsl:when test="@Expanded"><xsl:value-of select="@Expanded"/></xsl:when>
<xsl:otherwise>false</xsl:otherwise>
</xsl:choose>
</xsl:attribute>
</xsl:template>

</xsl:stylesheet>
