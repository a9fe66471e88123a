#!/bin/sh
# Makes the demo backend's media with the ffmpeg command line: for each offer of publisher.json a
# 6 s video with a tone, a creative picture and an icon, named as the configuration asks for them;
# and, with the openssl command line, the self-signed certificate the peer serves them over https with.
#   app/tools/plumo_demo/make_media.sh DIR
set -eu
usage="usage: app/tools/plumo_demo/make_media.sh DIR"
case "${1:-}" in
-h | --help)
    echo "$usage"
    echo "Makes the plumo demo backend's videos, creatives, icons and https certificate in DIR."
    exit 0
    ;;
"" | -*)
    echo "make_media.sh: ${1:+unknown option $1; }$usage" >&2
    exit 2
    ;;
esac
[ $# -eq 1 ] || { echo "make_media.sh: takes one DIR (try --help)" >&2; exit 2; }
for tool in ffmpeg openssl; do
    command -v "$tool" >/dev/null || { echo "make_media.sh: needs the $tool command line" >&2; exit 1; }
done
dir=$1
mkdir -p "$dir"
for app in kitchenquiz:0x3a7bd5 parrotrace:0xe4572e; do
    name=${app%%:*}
    colour=${app#*:}
    ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=6" \
        -f lavfi -i "sine=frequency=440:duration=6" -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest -movflags +faststart \
        "$dir/$name.mp4"
    ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=640x360:rate=1" -frames:v 1 "$dir/${name}_creative.jpg"
    ffmpeg -loglevel error -y -f lavfi -i "color=c=$colour:size=256x256" \
        -vf "drawbox=x=64:y=64:w=128:h=128:color=white@0.8:t=fill" -frames:v 1 "$dir/${name}_icon.png"
done
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$dir/peer.key" -out "$dir/peer.crt" 2>/dev/null
echo "media in $dir"
