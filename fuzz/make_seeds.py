#!/usr/bin/env python3
"""Writes small seed inputs for the fuzz targets into DIR/<target>/.

Usage: make_seeds.py DIR
"""

import io
import os
import sys
import zipfile

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
REL_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
S_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P_NS = "http://schemas.openxmlformats.org/presentationml/2006/main"
A_NS = "http://schemas.openxmlformats.org/drawingml/2006/main"


def rels(entries):
    body = "".join(
        f'<Relationship Id="{i}" Type="{REL_TYPE}{t}" Target="{target}"/>'
        for i, t, target in entries)
    return f'{DECL}<Relationships xmlns="{REL_NS}">{body}</Relationships>'


def docx_parts():
    body = ('<w:p><w:r><w:t>合同编号 ABC-1 本合同金额为人民币10000元</w:t></w:r>'
            '<w:r><w:tab/><w:t xml:space="preserve"> 联系 13812345678 </w:t></w:r></w:p>'
            '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>月薪 8000元</w:t></w:r></w:p></w:tc>'
            '<w:tc><w:p><w:r><w:t>a@b.com</w:t></w:r></w:p></w:tc></w:tr></w:tbl>'
            '<mc:AlternateContent><mc:Choice Requires="x"><w:p><w:r><w:t>选</w:t>'
            '</w:r></w:p></mc:Choice><mc:Fallback/></mc:AlternateContent>')
    document = (f'{DECL}<w:document xmlns:w="{W_NS}" xmlns:mc="http://schemas.openxmlformats'
                f'.org/markup-compatibility/2006"><w:body>{body}</w:body></w:document>')
    return [rels([("rId1", "officeDocument", "word/document.xml")]), document,
            rels([("rId2", "styles", "styles.xml")])]


def xlsx_parts():
    workbook = (f'{DECL}<workbook xmlns="{S_NS}" xmlns:r="{R_NS}"><workbookPr date1904="0"/>'
                '<sheets><sheet name="表1" sheetId="1" r:id="rId1"/>'
                '<sheet name="S2" sheetId="2" r:id="rId2"/></sheets>'
                '<definedNames><definedName name="x">表1!$A$1</definedName></definedNames>'
                '</workbook>')
    workbook_rels = rels([("rId1", "worksheet", "worksheets/sheet1.xml"),
                          ("rId2", "worksheet", "/xl/worksheets/sheet2.xml"),
                          ("rIdS", "sharedStrings", "sharedStrings.xml"),
                          ("rIdT", "styles", "styles.xml")])
    sheet1 = (f'{DECL}<worksheet xmlns="{S_NS}"><dimension ref="A1:D4"/><sheetData>'
              '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
              '<c r="C1" s="1"><v>45000.5</v></c><c r="D1" t="b"><v>1</v></c></row>'
              '<row r="2"><c r="A2"><v>1.5E+3</v></c><c r="B2"><f>A2*2</f><v>3000</v></c>'
              '<c r="C2" t="inlineStr"><is><t>内联</t></is></c><c r="D2" t="e"><v>#DIV/0!</v></c>'
              '</row><row r="3"><c r="A3" s="2"><v>0.25</v></c><c r="B3" t="str"><f>"x"</f>'
              '<v>x</v></c><c r="C3"><f t="shared" ref="C3:C4" si="0">A3+1</f><v>1</v></c></row>'
              '<row r="4"><c r="C4"><f t="shared" si="0"/><v>2</v></c></row>'
              '</sheetData><mergeCells count="1"><mergeCell ref="A4:B4"/></mergeCells>'
              '</worksheet>')
    shared = (f'{DECL}<sst xmlns="{S_NS}" count="2" uniqueCount="2"><si><t>姓名</t></si>'
              '<si><r><t>富</t></r><r><rPr><b/></rPr><t>文本</t></r></si></sst>')
    styles = (f'{DECL}<styleSheet xmlns="{S_NS}"><numFmts count="1">'
              '<numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm"/></numFmts>'
              '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/>'
              '<xf numFmtId="10" applyNumberFormat="1"/></cellXfs></styleSheet>')
    sheet2 = (f'{DECL}<worksheet xmlns="{S_NS}"><sheetData><row><c><v>7</v></c>'
              '<c t="s"><v>0</v></c></row></sheetData></worksheet>')
    return [rels([("rId1", "officeDocument", "xl/workbook.xml")]), workbook, workbook_rels,
            sheet1, shared, styles, sheet2]


def pptx_parts():
    presentation = (f'{DECL}<p:presentation xmlns:p="{P_NS}" xmlns:r="{R_NS}"><p:sldIdLst>'
                    '<p:sldId id="256" r:id="rId1"/><p:sldId id="257" r:id="rId2"/>'
                    '</p:sldIdLst></p:presentation>')
    pres_rels = rels([("rId1", "slide", "slides/slide1.xml"),
                      ("rId2", "slide", "slides/slide2.xml")])

    def slide(shapes):
        return (f'{DECL}<p:sld xmlns:p="{P_NS}" xmlns:a="{A_NS}" xmlns:r="{R_NS}"><p:cSld>'
                f'<p:spTree><p:nvGrpSpPr/><p:grpSpPr/>{shapes}</p:spTree></p:cSld></p:sld>')

    text = ('<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>标题</a:t></a:r>'
            '</a:p></p:txBody></p:sp>')
    table = ('<p:graphicFrame><p:nvGraphicFramePr/><p:xfrm/><a:graphic><a:graphicData '
             'uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl><a:tblGrid/>'
             '<a:tr h="1"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>格</a:t></a:r></a:p>'
             '</a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>')
    picture = '<p:pic><p:nvPicPr/><p:blipFill/><p:spPr/></p:pic>'
    group = f'<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>{text}{picture}</p:grpSp>'
    chart = ('<p:graphicFrame><p:nvGraphicFramePr/><p:xfrm/><a:graphic><a:graphicData '
             'uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart '
             'xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rId9"/>'
             '</a:graphicData></a:graphic></p:graphicFrame>')
    slide_rels = rels([("rId9", "chart", "../charts/chart1.xml")])
    return [rels([("rId1", "officeDocument", "ppt/presentation.xml")]), presentation,
            pres_rels, slide(text + table + group), slide_rels, slide(chart + text)]


def make_zip(names, texts, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name, text in zip(names, texts):
            archive.writestr(name, text)
    return buffer.getvalue()


def make_pdf(pages):
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for text in pages:
        stream = f"BT /F1 12 Tf 72 720 Td ({text}) Tj ET"
        objects.append(f"<< /Length {len(stream)} >>\nstream\n{stream}\nendstream")
        content = len(objects)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                       f"/Resources << /Font << /F1 3 0 R >> >> /Contents {content} 0 R >>")
        kids.append(f"{len(objects)} 0 R")
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(kids)} >>"
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n".encode()
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode()
    out += (f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\n"
            f"startxref\n{xref}\n%%EOF\n").encode()
    return out


DOCX_NAMES = ["_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels"]
XLSX_NAMES = ["_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
              "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
              "xl/worksheets/sheet2.xml"]
PPTX_NAMES = ["_rels/.rels", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
              "ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels",
              "ppt/slides/slide2.xml"]


def openpyxl_workbook():
    try:
        import datetime
        import openpyxl
    except ImportError:
        return None
    workbook = openpyxl.Workbook()
    sheet = workbook.active
    sheet["A1"] = "身份证 110101199003074514"
    sheet["B1"] = datetime.datetime(2024, 1, 2, 3, 4, 5)
    sheet["C1"] = 0.125
    sheet["C1"].number_format = "0.00%"
    sheet["A2"] = "=SUM(C1:C3)"
    sheet.merge_cells("A3:B4")
    workbook.create_sheet("第二页")["A1"] = "工资明细 5000元"
    buffer = io.BytesIO()
    workbook.save(buffer)
    return buffer.getvalue()


def main():
    root = sys.argv[1]
    seeds = {
        "parse_document": {
            "docx": b"\x00" + make_zip(DOCX_NAMES, docx_parts()),
            "xlsx": b"\x01" + make_zip(XLSX_NAMES, xlsx_parts()),
            "pptx": b"\x02" + make_zip(PPTX_NAMES, pptx_parts()),
            "pdf": b"\x03" + make_pdf(["Contract 13812345678", "", "page three"]),
            "txt": b"\x04" + "密级：机密\n银行卡号 6222 0200 0000 0000 018\n".encode(),
            "txt_gbk": b"\x04" + "中文文本".encode("gbk"),
            "txt_bom": b"\x04" + "\ufeff文本".encode("utf-16"),
        },
        "ooxml_parts": {
            "docx": b"\x00" + "\x1e".join(docx_parts()).encode(),
            "xlsx": b"\x01" + "\x1e".join(xlsx_parts()).encode(),
            "pptx": b"\x02" + "\x1e".join(pptx_parts()).encode(),
        },
        "text_analysis": {
            "risks": ("手机 13812345678 身份证 11010119900307451X 卡号 6222020000000000018\n"
                      "邮箱 a.b@example.com\n【机密】★5年\n月薪 12,000元\n"
                      "本合同总金额为：人民币 ￥1,000.00万元\n").encode(),
            "planner": "ＩＴ\n财务制度 API 经销商 销售助手 ß ﬁ".encode(),
        },
    }
    workbook = openpyxl_workbook()
    if workbook is not None:
        seeds["parse_document"]["openpyxl"] = b"\x01" + workbook
    for target, files in seeds.items():
        directory = os.path.join(root, target)
        os.makedirs(directory, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(directory, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
