// The page's style sheet and the hatch patterns the shaded areas use.
#pragma once

namespace torvex::html {

// Okabe-Ito blue for the reference group and vermillion for the focal one;
// the focal curve is dashed, and the reference group's shading is hatched
// with lines and the focal group's with dots, so that greyscale prints and
// colour-blind readers tell them apart.
inline constexpr const char* STYLE = R"css(
body{font:14px/1.45 "DejaVu Sans",Arial,Helvetica,sans-serif;color:#111;background:#fff;margin:20px auto;max-width:1200px;padding:0 16px}
h1{font-size:24px;margin:0 0 6px}
h2{font-size:19px;margin:26px 0 8px;border-bottom:2px solid #333;padding-bottom:2px}
nav{font-size:13px;margin-bottom:10px}
nav a{margin-right:14px;color:#0b4f8a}
dl.summary{display:grid;grid-template-columns:max-content 1fr;gap:3px 18px;margin:8px 0}
dl.summary dt{font-weight:bold}
dl.summary dd{margin:0}
.note{background:#f2f2f2;border-left:4px solid #555;padding:6px 10px}
svg{display:block;width:100%;height:auto}
svg text{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;fill:#111}
.defs{position:absolute;width:0;height:0;overflow:hidden}
.plot-title{font-size:13px;font-weight:bold;text-anchor:middle}
.axis-label{font-size:11px;text-anchor:middle}
.x-tick{font-size:10px;text-anchor:middle}
.y-tick{font-size:10px;text-anchor:end}
.grid line{stroke:#d9d9d9;stroke-width:.8}
.frame{fill:none;stroke:#333;stroke-width:1}
.axis{stroke:#333;stroke-width:1}
polyline.reference{fill:none;stroke:#0072B2;stroke-width:2.6;stroke-linejoin:round}
polyline.focal{fill:none;stroke:#D55E00;stroke-width:2.6;stroke-dasharray:7 4;stroke-linejoin:round}
polygon.favours-reference{fill:url(#hatch-reference);stroke:none}
polygon.favours-focal{fill:url(#hatch-focal);stroke:none}
circle.crossing{fill:#fff;stroke:#000;stroke-width:1.8}
.legend{max-width:760px;margin:4px 0 10px}
.items{display:grid;grid-template-columns:repeat(auto-fill,minmax(300px,1fr));gap:10px}
figure.item{margin:0;border:1px solid #bbb;padding:4px 4px 6px;break-inside:avoid;page-break-inside:avoid}
figure.item.flagged{border:2px solid #111;box-shadow:inset 0 0 0 1px #111}
figcaption{font-size:12px;line-height:1.35;padding:0 4px}
.badge{display:inline-block;border:1.5px solid #111;border-radius:3px;padding:0 4px;font-weight:bold;font-size:11px;margin-right:4px}
.chart{max-width:1100px}
.mark{fill:#a6a6a6}
.mark.flagged{fill:#111}
.strip{fill:none;stroke:#a6a6a6;stroke-width:1.6;stroke-linecap:square}
.strip.flagged{stroke:#111}
.ring{fill:none;stroke:#D55E00;stroke-width:1.6}
.flag-halo{stroke:#fff;stroke-width:5}
.flag-line{stroke:#D55E00;stroke-width:2;stroke-dasharray:8 4}
.flag-text{font-size:11px;font-weight:bold;fill:#D55E00}
.x-name{font-size:10px;text-anchor:end}
.tick{stroke:#333;stroke-width:1}
.panel-title{font-size:12px;font-weight:bold}
.panel-name{font-size:12px}
.panel-value{text-anchor:end;font-variant-numeric:tabular-nums}
.panel-more{font-size:12px;font-style:italic}
.scatters{display:flex;flex-wrap:wrap;gap:16px}
.scatters svg{width:360px}
.identity{stroke:#555;stroke-width:1.2;stroke-dasharray:5 4}
circle.anchor{fill:#0072B2;stroke:#000;stroke-width:.8}
path.purified{stroke:#D55E00;stroke-width:2.4;fill:none}
.key-anchor{color:#0072B2;font-size:15px;line-height:1}
.key-purified{color:#D55E00;font-weight:bold}
table{border-collapse:collapse;font-size:12px}
caption{text-align:left;font-weight:bold;padding:4px 0}
th,td{padding:2px 6px;border-bottom:1px solid #ddd;text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
th{background:#eee;border-bottom:1px solid #999}
thead tr.groups th{text-align:center;border-left:2px solid #fff}
td.text,th.text{text-align:left}
td.text{white-space:normal;overflow-wrap:anywhere;max-width:14em}
td.list{text-align:left;white-space:normal}
td.na{color:#444;font-style:italic;text-align:center}
tr.flagged td{background:#ffe9a8;font-weight:bold}
tr.flagged td.mark{border-left:4px solid #111}
.table-wrap{overflow-x:auto}
#items-table-wrap{max-height:80vh;overflow:auto;border:1px solid #ccc}
#items-table{width:100%}
#items-table caption{position:sticky;left:0}
#items-table thead th{position:sticky;top:0;z-index:1;vertical-align:bottom}
#items-table td.text{white-space:nowrap;overflow:hidden;text-overflow:ellipsis;max-width:9em}
#items-table td.na{font-size:11px}
#items-table th,#items-table td{padding:2px 4px}
figure.item{content-visibility:auto;contain-intrinsic-size:auto 460px}
#items-table tr.spacer td{padding:0;border:0}
#items-table tbody tr:focus,#items-table a:focus-visible{outline:2px solid #0072B2;outline-offset:-2px}
button.sort{font:inherit;font-weight:bold;background:none;border:0;padding:0;margin:0;cursor:pointer;color:inherit;text-align:inherit}
button.sort:focus-visible{outline:2px solid #0072B2;outline-offset:1px}
th[aria-sort=ascending] button.sort::after{content:" \25b2";font-size:9px}
th[aria-sort=descending] button.sort::after{content:" \25bc";font-size:9px}
.sub{display:block;font-weight:normal;font-size:10px;color:#333}
.controls{display:flex;flex-wrap:wrap;gap:6px 16px;align-items:center;margin:6px 0;font-size:13px}
.controls fieldset{border:1px solid #bbb;padding:2px 8px;margin:0;display:flex;gap:12px;flex-wrap:wrap}
.controls legend{font-size:12px;padding:0 3px}
.controls output{font-weight:bold}
.scripted{display:none}
html.scripted-page .scripted{display:inline}
table.counts{margin:6px 0}
table.counts tr.total td{border-top:1px solid #999;font-weight:bold}
p.counts-note{margin:8px 0 0;font-weight:bold}
table.facts th{text-align:left;background:none;border-bottom:1px solid #ddd}
table.facts td{text-align:left}
table.card-stats{font-size:10px;margin:3px 0;width:100%}
table.card-stats th,table.card-stats td{padding:0 2px}
table.card-stats tr.flagged td{background:#ffe9a8;font-weight:bold}
footer{margin-top:24px;font-size:12px;color:#333}
@media print{
 @page{size:A4 landscape;margin:11mm}
 body{margin:0;max-width:none;padding:0;font-size:10pt}
 *{-webkit-print-color-adjust:exact;print-color-adjust:exact}
 nav,.controls,.flag-anchors{display:none}
 #items-table-wrap{max-height:none;overflow:visible;border:0}
 #items-table thead th{position:static}
 #items-table caption{display:none}
 button.sort{font-weight:bold}
 #items{break-before:page;page-break-before:always}
 figure.item{break-inside:avoid;page-break-inside:avoid;content-visibility:visible}
 h2{break-after:avoid;page-break-after:avoid}
 .items{grid-template-columns:repeat(3,1fr);gap:6px}
 .table-wrap{overflow:visible}
 table{font-size:6.5pt}
 th,td{padding:1px 3px}
 td.text{white-space:normal}
 thead{display:table-header-group}
 tr{break-inside:avoid;page-break-inside:avoid}
 a{color:inherit;text-decoration:none}
}
)css";

// The polygon rules in the style sheet fill with these two ids, so an id changes in both places or
// the shading is lost, and this block must be in the same page as the plots. The colours repeat
// those of the curves. Tiles are sized in the plot's own units, so the hatching keeps its scale
// whatever the size of the shaded area. The line, 2.2 wide and centred on x = 1, is clipped at the
// tile's edge and covers 2.1 of 7 units, about 30%; the dot covers about 4.9 of 25 square units,
// roughly 20%.
inline constexpr const char* PATTERNS =
    R"svg(<svg class="defs" width="0" height="0" aria-hidden="true"><defs>
<pattern id="hatch-reference" width="7" height="7" patternUnits="userSpaceOnUse" patternTransform="rotate(45)"><rect width="7" height="7" fill="#0072B2" fill-opacity="0.2"/><line x1="1" y1="0" x2="1" y2="7" stroke="#0072B2" stroke-width="2.2" stroke-opacity="0.75"/></pattern>
<pattern id="hatch-focal" width="5" height="5" patternUnits="userSpaceOnUse" patternTransform="rotate(-45)"><rect width="5" height="5" fill="#D55E00" fill-opacity="0.16"/><circle cx="2.5" cy="2.5" r="1.25" fill="#D55E00" fill-opacity="0.85"/></pattern>
</defs></svg>
)svg";

}  // namespace torvex::html
