"""End-to-end checks of the headless driver on a fixture folder.

Usage: dump_test.py PATH_TO_QUORVANE_DUMP
"""

import hashlib
import json
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

DUMP = None

FIELDS = [
    "file_name", "relative_path", "category", "display_type", "extension",
    "size_bytes", "modified_at", "scan_status", "scan_note", "parse_status",
    "content_length", "document_scale", "scale_unit", "parse_issue",
    "use_status", "issues", "priority", "recommendation", "duplicate_group",
    "version_group", "sensitive_risks", "sensitive_risk_count",
    "suggested_knowledge_base",
]


def make_docx(path, paragraphs, table_rows=()):
    body = "".join(
        '<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % p for p in paragraphs)
    if table_rows:
        rows = "".join(
            "<w:tr>%s</w:tr>" % "".join(
                "<w:tc><w:p><w:r><w:t>%s</w:t></w:r></w:p></w:tc>" % c for c in row)
            for row in table_rows)
        body = "<w:tbl>%s</w:tbl>" % rows + body
    document = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
        "<w:body>%s</w:body></w:document>" % body)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                   "</Types>")
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
                   "</Relationships>")
        z.writestr("word/document.xml", document)


def make_pdf(pages):
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [%s] /Count %d >>" % (
                   " ".join("%d 0 R" % (4 + 2 * i) for i in range(len(pages))), len(pages)),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for i, text in enumerate(pages):
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
            "<< /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i))
        stream = "BT /F1 10 Tf 20 700 Td (%s) Tj ET" % text
        objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream))
    out = b"%PDF-1.4\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += ("%d 0 obj\n%s\nendobj\n" % (i + 1, body)).encode()
    xref = len(out)
    out += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)).encode()
    for off in offsets:
        out += ("%010d 00000 n \n" % off).encode()
    out += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)).encode()
    return out


def build_fixture(root):
    def write(rel, data):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

    write("说明 文档.TXT", "这是一个用于测试的说明文档，内容足够长。")
    write("readme.md", "# Title\n\nSome markdown text.\n")
    write("gbk.txt", "报告内容".encode("gb18030"))
    write("utf16.txt", "\ufeff报告".encode("utf-16-le"))
    write("utf16-no-bom.txt", "报告ab".encode("utf-16-le"))
    write("子目录/合同.DOCX", b"")
    make_docx(os.path.join(root, "子目录/合同.DOCX"), ["第一段 合同条款", "", "第二段"],
              [["甲方", "", "乙方"], ["金额", "100"]])
    write("子目录/报告.pdf", make_pdf(["This annual report has plenty of text on page one."]))
    write("damaged.docx", b"not a zip at all")
    write("old.doc", b"\xd0\xcf\x11\xe0")
    write("data.CSV", "a,b\n1,2\n")
    write("Makefile", "all:\n")
    write("~$合同.docx", b"lock")
    write(".hidden.txt", "hidden")
    write("Thumbs.db", b"\x00")
    write(".git/config", "[core]")


def snapshot(root):
    state = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            digest = None
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            state[path] = (st.st_size, st.st_mtime_ns, st.st_mode, digest)
    return state


def run_dump(*args):
    proc = subprocess.run([DUMP, *args], capture_output=True)
    return proc.returncode, proc.stdout.decode("utf-8"), proc.stderr.decode("utf-8")


class DumpTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.tmp.name, "资料 库")
        os.makedirs(self.root)
        build_fixture(self.root)
        # Each test starts with a scan cache of its own, outside the folder.
        self.saved_cache_dir = os.environ.get("QUORVANE_CACHE_DIR")
        os.environ["QUORVANE_CACHE_DIR"] = os.path.join(self.tmp.name, "cache")

    def tearDown(self):
        if self.saved_cache_dir is None:
            os.environ.pop("QUORVANE_CACHE_DIR", None)
        else:
            os.environ["QUORVANE_CACHE_DIR"] = self.saved_cache_dir
        self.tmp.cleanup()

    def scan(self):
        code, out, err = run_dump(self.root, "--now", "2026-01-01T00:00:00+08:00")
        self.assertEqual(code, 0, err)
        return json.loads(out), err

    def test_output_shape_and_fields(self):
        result, err = self.scan()
        self.assertEqual(list(result.keys()), [
            "root", "skipped_system_files", "files_read", "files_from_cache", "access_errors",
            "records", "knowledge_base_plans"])
        self.assertEqual(result["root"], os.path.realpath(self.root))
        self.assertEqual(result["skipped_system_files"], 4)
        self.assertEqual(result["access_errors"], [])
        for record in result["records"]:
            self.assertEqual(list(record.keys()), FIELDS)
        self.assertIn("正在盘点资料 0/11", err)
        self.assertIn("正在整理知识库建议 11/11", err)

    def test_records_follow_reading_rules(self):
        result, _ = self.scan()
        records = {r["relative_path"]: r for r in result["records"]}
        self.assertEqual([r["relative_path"] for r in result["records"]], [
            "damaged.docx", "data.CSV", "gbk.txt", "Makefile", "old.doc", "readme.md",
            "utf16-no-bom.txt", "utf16.txt", "子目录/合同.DOCX", "子目录/报告.pdf",
            "说明 文档.TXT"])
        expected = {
            "说明 文档.TXT": ("首批支持文档", "文本", ".txt", "可直接解析", 18, 0, "", ""),
            "gbk.txt": ("首批支持文档", "文本", ".txt", "可直接解析", 4, 0, "", ""),
            "utf16.txt": ("首批支持文档", "文本", ".txt", "可直接解析", 2, 0, "", ""),
            "utf16-no-bom.txt": ("首批支持文档", "文本", ".txt", "需特殊处理", 0, 0, "",
                                 "文字编码异常，建议重新保存文件"),
            "子目录/合同.DOCX": ("首批支持文档", "Word", ".docx", "可直接解析", 19, 0, "", ""),
            "子目录/报告.pdf": ("首批支持文档", "PDF", ".pdf", "可直接解析", 40, 1, "页", ""),
            "damaged.docx": ("首批支持文档", "Word", ".docx", "需特殊处理", 0, 0, "",
                             "文件可能损坏或格式异常（BadZipFile）"),
            "old.doc": ("待转换文档", "Word（旧格式）", ".doc", "需特殊处理", 0, 0, "",
                        "旧版Office文件，建议转换为常用格式"),
            "data.CSV": ("其他业务文件", "表格数据", ".csv", "暂无法解析", 0, 0, "",
                         "第一版暂不支持读取此类文件"),
            "Makefile": ("其他文件", "无扩展名文件", "无扩展名", "暂无法解析", 0, 0, "",
                         "第一版暂不支持读取此类文件"),
        }
        for path, (category, display, ext, status, length, scale, unit, issue) in expected.items():
            r = records[path]
            self.assertEqual(
                (r["category"], r["display_type"], r["extension"], r["parse_status"],
                 r["content_length"], r["document_scale"], r["scale_unit"], r["parse_issue"]),
                (category, display, ext, status, length, scale, unit, issue), path)
        self.assertEqual(records["data.CSV"]["scan_note"], "第一版暂不读取正文")
        self.assertEqual(records["Makefile"]["scan_note"], "需要人工确认文件类型")
        for r in result["records"]:
            self.assertEqual(r["scan_status"], "已盘点")
            self.assertRegex(r["modified_at"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$")

    def test_scan_never_changes_the_folder(self):
        before = snapshot(self.root)
        self.scan()
        out = os.path.join(self.tmp.name, "out")
        run_dump(self.root, "--out", out)
        self.assertEqual(snapshot(self.root), before)

    def test_rescan_takes_unchanged_files_from_the_cache(self):
        now = "2026-01-01T00:00:00+08:00"
        runs = {}
        for name, extra in (("first", []), ("rescan", []), ("no cache", ["--no-cache"])):
            out = os.path.join(self.tmp.name, "out " + name)
            code, stdout, err = run_dump(self.root, "--now", now, "--out", out, *extra)
            self.assertEqual(code, 0, err)
            runs[name] = (json.loads(stdout), out)
        first, rescan, no_cache = (runs[n][0] for n in ("first", "rescan", "no cache"))
        # The fixture's files of kinds that are read: texts, Word, PDF.
        self.assertEqual((first["files_read"], first["files_from_cache"]), (8, 0))
        self.assertEqual((rescan["files_read"], rescan["files_from_cache"]), (0, 8))
        self.assertEqual((no_cache["files_read"], no_cache["files_from_cache"]), (8, 0))
        counts = ("files_read", "files_from_cache", "outputs")
        findings = [{k: v for k, v in r.items() if k not in counts}
                    for r in (first, rescan, no_cache)]
        self.assertEqual(findings[1], findings[0])
        self.assertEqual(findings[2], findings[0])
        # The outputs of the rescan are those of a full scan: the report byte
        # for byte, the workbooks part for part (a package's entries carry the
        # clock time they were written at, and so does its core properties
        # part).
        report = "Quorvane报告.html"
        with open(os.path.join(runs["rescan"][1], report), "rb") as f:
            from_cache = f.read()
        with open(os.path.join(runs["no cache"][1], report), "rb") as f:
            full = f.read()
        self.assertTrue(from_cache == full, report)
        for name in ("文档整改清单.xlsx", "完整文档台账.xlsx"):
            parts = []
            for run in ("rescan", "no cache"):
                with zipfile.ZipFile(os.path.join(runs[run][1], name)) as package:
                    parts.append({n: package.read(n) for n in package.namelist()
                                  if n != "docProps/core.xml"})
            self.assertTrue(parts[0] == parts[1], name)
        # The cache is never beside or inside the scanned folder.
        self.assertTrue(os.path.isfile(os.path.join(self.tmp.name, "cache", "scan_cache.sqlite")))
        self.assertEqual(sorted(os.listdir(self.tmp.name)),
                         ["cache", "out first", "out no cache", "out rescan", "资料 库"])

    def test_out_writes_the_outputs(self):
        out = os.path.join(self.tmp.name, "新 输出")
        code, stdout, err = run_dump(self.root, "--out", out, "--company", "测试<公司>",
                                     "--now", "2025-03-07T12:00:00+00:00")
        self.assertEqual(code, 0, err)
        outputs = json.loads(stdout)["outputs"]
        self.assertEqual(outputs["report"], os.path.join(out, "Quorvane报告.html"))
        self.assertEqual(outputs["rectification"], os.path.join(out, "文档整改清单.xlsx"))
        self.assertEqual(outputs["inventory"], os.path.join(out, "完整文档台账.xlsx"))
        for path in outputs.values():
            self.assertTrue(os.path.isfile(path), path)
        with open(outputs["report"], "rb") as f:
            page = f.read()
        self.assertFalse(page.startswith(b"\xef\xbb\xbf"))
        self.assertIn("测试&lt;公司&gt;".encode(), page)
        self.assertIn("2025年03月07日".encode(), page)

    def test_root_errors_exit_2(self):
        missing = os.path.join(self.tmp.name, "missing")
        code, out, err = run_dump(missing)
        self.assertEqual(code, 2)
        self.assertEqual(out, "")
        self.assertEqual(err.strip(), "找不到待体检文件夹：" + missing)
        a_file = os.path.join(self.root, "readme.md")
        code, _, err = run_dump(a_file)
        self.assertEqual(code, 2)
        self.assertEqual(err.strip(), "请选择文件夹，而不是文件：" + a_file)

    def test_invalid_utf8_name_survives_the_output(self):
        odd = os.path.join(os.fsencode(self.root), b"bad\xffname.txt")
        with open(odd, "wb") as f:
            f.write(b"readable text")
        result, _ = self.scan()
        names = [r["file_name"] for r in result["records"]]
        self.assertIn("bad\ufffdname.txt", names)


if __name__ == "__main__":
    DUMP = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
