#!/usr/bin/env python3
"""Makes the corpora of the fuzz targets anew: tools/fuzz_corpus.py

The device library's are what its scripted cameras send (device/fuzz/RecordCorpus.cpp), with clips that are small enough
for inputs. ffmpeg sends the codings that no scripted camera has, and writes the containers that are pushed to the
player. A file's name is what it is there for. Texts are below.

Nonces, ports and times of day differ from run to run, so the files do. They are kept in the repository: each is as good
as the next one, and a short run has to begin where cameras are. Inputs that once found something begin with found- and
stay as they are.
"""

import shutil
import socket
import struct
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "linux-fuzz"
WORK = BUILD / "corpus-media"
MOST = 6000  # bytes of an input

SMALL = "testsrc2=size=64x48:rate=25"
CLIPS = {
    "h264.mp4": "-c:v libx264 -preset veryfast -crf 40 -g 8 -bf 0",
    "h265.mp4": "-c:v libx265 -preset veryfast -crf 40 -x265-params log-level=error:keyint=8:bframes=0",
}

# What is pushed besides the device library's own streams.
CONTAINERS = {
    "h264-b.ts": "-c:v libx264 -preset veryfast -crf 40 -g 8 -bf 2 -f mpegts",
    "mpeg2-b.mpg": "-c:v mpeg2video -q:v 31 -g 8 -bf 2 -f vob",
    "h264.h264": "-c:v libx264 -preset veryfast -crf 40 -g 8 -bf 2 -f h264",
    "h265.h265": "-c:v libx265 -preset veryfast -crf 40 -x265-params log-level=error:keyint=8 -f hevc",
    "mpeg4.m4v": "-c:v mpeg4 -q:v 31 -g 8 -f m4v",
    "mpeg1.m1v": "-c:v mpeg1video -q:v 31 -g 8 -f mpeg1video",
    "mjpeg.mjpeg": "-c:v mjpeg -q:v 31 -frames:v 3 -f mjpeg",
    "h264.flv": "-c:v libx264 -preset veryfast -crf 40 -g 8 -f flv",
    "mpeg4.avi": "-c:v mpeg4 -q:v 31 -g 8 -f avi",
    "fragmented.mp4": "-c:v libx264 -preset veryfast -crf 40 -g 8 -movflags +frag_keyframe+empty_moov -f mp4",
    "vp8.ivf": "-c:v libvpx -deadline realtime -crf 60 -b:v 20k -g 8 -frames:v 10 -f ivf",
    "av1.obu": "-c:v libaom-av1 -cpu-used 8 -crf 60 -g 8 -frames:v 6 -f obu",
}

# Opened as files; with an index, which streams have not.
FILES = {
    "h264-index.mp4": "-c:v libx264 -preset veryfast -crf 40 -g 4 -bf 1 -frames:v 8",
    "h264-cues.mkv": "-c:v libx264 -preset veryfast -crf 40 -g 4 -bf 1 -frames:v 8",
    "mpeg4-index.avi": "-c:v mpeg4 -q:v 31 -g 4 -frames:v 8",
    "h264.ts": "-c:v libx264 -preset veryfast -crf 40 -g 4 -frames:v 8 -f mpegts",
    "h265.h265": "-c:v libx265 -preset veryfast -crf 40 -x265-params log-level=error:keyint=4 -frames:v 8 -f hevc",
    "analysis.mkv": "-map 0:v -map 1:s -c:v libx264 -preset veryfast -crf 40 -g 4 -bf 0 -frames:v 8 -c:s copy "
                    "-metadata:s:s:0 title=application/vnd.onvif.metadata",
}

# Codings that ffmpeg packs into RTP: the number in device/fuzz/FuzzedTrack.h, the payload type, ffmpeg's arguments.
SENT = {
    "mjpeg": (4, 26, "-c:v mjpeg -q:v 31 -pix_fmt yuvj420p -huffman default -frames:v 3"),
    "mpeg4": (5, 96, "-c:v mpeg4 -q:v 31 -g 8"),
    "vp8": (6, 96, "-c:v libvpx -deadline realtime -crf 60 -b:v 20k -g 8 -frames:v 10"),
    "vp9": (7, 96, "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 60 -b:v 20k -g 8 -frames:v 10 -strict -2"),
    "mpeg2": (8, 32, "-c:v mpeg2video -q:v 31 -g 8"),
}

ADDRESSES = {
    "plain": "rtsp://192.0.2.7/live",
    "all-parts": "rtsp://viewer:s3cret%2F%26%40@camera.example:8554/live/{channel}/{stream}?a=b&c=d#e",
    "unescaped-password": "rtsp://admin:pa/ss@w?rd@192.0.2.7:554/h264",
    "ipv6": "rtsps://[2001:db8::7]:322/live",
    "ipv6-zone": "rtsp://[fe80::1%25eth0]/live",
    "http": "http://192.0.2.7:8080/video.mjpg?ch={channel}",
    "https": "HTTPS://viewer@camera.example/live.ts",
    "onvif": "onvif://192.0.2.7:8000",
    "file": "file:C:\\clips\\a b.mp4",
    "file-url": "file:///C:/clips/a%20b.mp4",
    "file-localhost": "file://localhost/tmp/{channel}.mkv",
}

CHALLENGES = {
    "both-in-one-line": 'Basic realm="a", Digest realm="a, b", nonce="1", qop="auth-int, auth", algorithm=MD5-sess\n',
    "stale-then-another": 'Digest realm="a", nonce="1"\n\nDigest realm="a", nonce="2", stale=TRUE, opaque="x\\"y"\n',
}

# The address where the client is, and where the camera sends it.
REDIRECTS = {
    "same-host": "rtsp://camera.example/live\nrtsp://camera.example:8554/other",
    "numeric-host": "rtsp://camera.example/live\nrtsp://viewer:x@192.0.2.7/other",
    "other-host": "rtsp://192.0.2.9/live\nrtsp://other.example/live",
    "relative": "rtsp://camera.example/live/a?b\n../c?d",
    "network-path": "rtsp://camera.example/live\n//other.example/live",
    "not-rtsp": "rtsps://camera.example/live\nhttp://camera.example/",
}

SETTINGS = {
    "all": "[device]\nverify_certificates = yes\n",
    "remarks": "\ufeff; a remark\r\n[other]\r\nverify_certificates=1\r\n[Device] # another\r\n VERIFY_CERTIFICATES = Off ; no\r\n",
    "wrong": "[device\nverify_certificates\nverify_certificates = perhaps\nunknown = 1\n= 2\n",
}

SOAP = ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" '
        'xmlns:tds="http://www.onvif.org/ver10/device/wsdl" xmlns:trt="http://www.onvif.org/ver10/media/wsdl" '
        'xmlns:tt="http://www.onvif.org/ver10/schema"><s:Body>{}</s:Body></s:Envelope>')
ONVIF_ANSWERS = [
    "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:UTCDateTime><tt:Time><tt:Hour>1</tt:Hour><tt:Minute>2"
    "</tt:Minute><tt:Second>3</tt:Second></tt:Time><tt:Date><tt:Year>2030</tt:Year><tt:Month>1</tt:Month><tt:Day>31</tt:Day>"
    "</tt:Date></tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>",
    "<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver10/media/wsdl</tds:Namespace><tds:XAddr>"
    "http://10.0.0.1:80/onvif/media</tds:XAddr></tds:Service></tds:GetServicesResponse>",
    '<trt:GetVideoSourcesResponse><trt:VideoSources token="v"/></trt:GetVideoSourcesResponse>',
    '<trt:GetProfilesResponse><trt:Profiles token="p"><tt:VideoSourceConfiguration><tt:SourceToken>v</tt:SourceToken>'
    "</tt:VideoSourceConfiguration><tt:VideoEncoderConfiguration><tt:Encoding>H264</tt:Encoding><tt:Resolution><tt:Width>640"
    "</tt:Width><tt:Height>360</tt:Height></tt:Resolution></tt:VideoEncoderConfiguration></trt:Profiles></trt:GetProfilesResponse>",
    "<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>rtsp://10.0.0.1:8554/live</tt:Uri></trt:MediaUri></trt:GetStreamUriResponse>",
]
REFUSAL = ("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"a\", nonce=\"b\", qop=\"auth\"\r\n"
           "Content-Length: 0\r\n\r\n")
FAULT = ("<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>ter:NotAuthorized</s:Value></s:Subcode></s:Code>"
         "</s:Fault>")
PROBE_MATCH = (
    '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
    'xmlns:dn="http://www.onvif.org/ver10/network/wsdl"><s:Body><d:ProbeMatches><d:ProbeMatch><d:Types>'
    "dn:NetworkVideoTransmitter</d:Types><d:Scopes>onvif://www.onvif.org/name/Front%20door onvif://www.onvif.org/hardware/X "
    "onvif://www.onvif.org/Profile/Streaming</d:Scopes><d:XAddrs>http://192.0.2.7/onvif/device_service http://[fe80::1]/x"
    "</d:XAddrs></d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>")


def metadata(inside):
    """A document of ONVIF's metadata stream."""
    return ('<?xml version="1.0" encoding="UTF-8"?><tt:MetadataStream xmlns:tt="http://www.onvif.org/ver10/schema">'
            f"<tt:VideoAnalytics>{inside}</tt:VideoAnalytics></tt:MetadataStream>")


ANALYSIS = {
    "box": metadata(
        '<tt:Frame UtcTime="2024-05-06T07:08:09.25Z" Source="motion"><tt:Transformation><tt:Translate x="-1.0" y="1.0"/>'
        '<tt:Scale x="0.003" y="-0.005"/></tt:Transformation><tt:Object ObjectId="12"><tt:Appearance><tt:Shape>'
        '<tt:BoundingBox left="20" top="30" right="100" bottom="80"/><tt:CenterOfGravity x="60" y="50"/></tt:Shape><tt:Class>'
        '<tt:Type Likelihood="0.7">Human</tt:Type></tt:Class></tt:Appearance></tt:Object></tt:Frame>'),
    "polygon": metadata(
        '<tt:Frame UtcTime="2024-05-06T07:08:09Z"><tt:Object><tt:Appearance><tt:Transformation><tt:Scale x="0.5" y="0.5"/>'
        '</tt:Transformation><tt:Shape><tt:Polygon><tt:Point x="0" y="0"/><tt:Point x="0.5" y="0"/><tt:Point x="0" y="1"/>'
        '</tt:Polygon></tt:Shape><tt:Class><tt:ClassCandidate><tt:Type>Vehicle</tt:Type><tt:Likelihood>0.9</tt:Likelihood>'
        '</tt:ClassCandidate></tt:Class></tt:Appearance></tt:Object></tt:Frame><tt:Frame UtcTime="2024-05-06T07:08:10Z"/>'),
    "document-type": '<!DOCTYPE a [<!ENTITY b "c">]>' + metadata("<tt:Frame>&b;</tt:Frame>"),
}


def http(body, chunked=False):
    """An answer as a device writes it."""
    if chunked:
        return f"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n{len(body):x}\r\n{body}\r\n0\r\n\r\n"
    return f"HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: {len(body)}\r\n\r\n{body}"


def ffmpeg(arguments, output, *inputs):
    command = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-re"] if "://" in output else [
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y"]
    subprocess.run([*command, "-f", "lavfi", "-i", SMALL, *inputs, "-frames:v", "20", *arguments.split(), output], check=True)


def sent(arguments, payload_type):
    """The packets that ffmpeg sends, framed as on an RTSP connection: RTP on channel 0, RTCP on 1."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as rtp:
        rtp.bind(("127.0.0.1", 0))
        rtp.settimeout(2)
        port = rtp.getsockname()[1]
        ffmpeg(f"{arguments} -payload_type {payload_type} -f rtp -sdp_file {WORK}/sent.sdp",
               f"rtp://127.0.0.1:{port}?rtcpport={port}&pkt_size=600")
        framed = b""
        rtp.setblocking(False)
        while True:
            try:
                packet = rtp.recv(65536)
            except BlockingIOError:
                return framed
            report = 192 <= packet[1] < 224
            if len(framed) + len(packet) < MOST:
                framed += struct.pack(">cBH", b"$", int(report), len(packet)) + packet


def write(folder, target, name, data, choices):
    """`choices` in the order in which the target takes them from the end."""
    path = ROOT / folder / "fuzz" / "corpus" / target / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data + bytes(reversed(choices)))


def write_texts(target, texts):
    for name, text in texts.items():
        write("device", target, name, text.encode(), [0])


def main():
    subprocess.run([ROOT / "tools" / "build.sh", "linux-fuzz", "--", "record_corpus"], check=True)
    shutil.rmtree(WORK, ignore_errors=True)
    WORK.mkdir(parents=True)
    for folder in ("device", "player"):
        for file in (ROOT / folder / "fuzz" / "corpus").glob("*/*"):
            if not file.name.startswith("found-"):
                file.unlink()
    for name, arguments in CLIPS.items():
        ffmpeg(arguments, str(WORK / name))
    subprocess.run([BUILD / "bin" / "record_corpus", ROOT / "device" / "fuzz" / "corpus"], check=True,
                   env={"PELLORA_TEST_MEDIA": str(WORK)})
    recorded = ROOT / "device" / "fuzz" / "corpus" / "pushed_stream"
    for file in recorded.glob("*"):
        shutil.move(file, ROOT / "player" / "fuzz" / "corpus" / "pushed_stream" / file.name)
    recorded.rmdir()
    for name, (number, payload_type, arguments) in SENT.items():
        write("device", "track", name, sent(arguments, payload_type), [number, 0])
    for name, arguments in CONTAINERS.items():
        ffmpeg(arguments, str(WORK / name))
        # The header that a host gives is the first kilobyte.
        write("player", "pushed_stream", name, (WORK / name).read_bytes()[:MOST], [0, 4, 0])
    (WORK / "analysis.srt").write_text("".join(
        f"{place}\n00:00:00,{100 * place:03} --> 00:00:00,{100 * place + 90:03}\n{text}\n\n"
        for place, text in enumerate(ANALYSIS.values())), encoding="utf-8")
    for name, arguments in FILES.items():
        ffmpeg(arguments, str(WORK / name), *(["-i", WORK / "analysis.srt"] if name == "analysis.mkv" else []))
        # Seek, step, seek back, capture, behind six steps in all.
        write("player", "file", name, (WORK / name).read_bytes()[:MOST], [6, 0x20, 3, 8, 6, 0x85, 7])
    for name, text in ADDRESSES.items():
        write("device", "address", name, text.encode(), [0])
    write_texts("redirect", REDIRECTS)
    write_texts("settings", SETTINGS)
    answers = [SOAP.format(answer) for answer in ONVIF_ANSWERS]
    write_texts("onvif", {
        "all-answers": "".join(http(answer) for answer in answers),
        "in-chunks": "".join(http(answer, chunked=True) for answer in answers),
        "refused-then-asked": REFUSAL + "".join(http(answer) + REFUSAL for answer in answers),
        "faults": "".join(http(SOAP.format(FAULT)) for _ in range(4)),
    })
    write_texts("discovery", {"one-device": PROBE_MATCH})
    for name, text in ANALYSIS.items():
        write("player", "analysis", name, text.encode(), [20])
    for name, text in CHALLENGES.items():
        write("device", "challenge", name, text.encode(), [0])
    files = [f for folder in ("device", "player") for f in (ROOT / folder / "fuzz" / "corpus").rglob("*") if f.is_file()]
    print(f"{len(files)} inputs, {sum(f.stat().st_size for f in files)} bytes")


if __name__ == "__main__":
    sys.exit(main())
