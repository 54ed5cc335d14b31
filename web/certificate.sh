#!/usr/bin/env bash
# The certificates the page's server uses for HTTPS on the local network, made with Debian's
# openssl in folder $1 (build/web/tls for ./run.sh --web --https):
#   arena-ca.crt / arena-ca.key        a certificate authority of this machine's own, made once:
#                                      the one certificate a phone is told to trust. It may
#                                      vouch only for private network addresses, loopback and
#                                      names under .local, so its key could not be used to pass
#                                      for any other site.
#   server.crt / server.key            this machine's certificate, signed by it, for its current
#                                      private addresses and names; made again when those change
#                                      or it is a month from running out.
# The keys are readable by their owner only.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
umask 077

# The names and addresses a phone on the network may use for this machine: private IPv4 and
# unique local IPv6 addresses only (a public one would fall outside what the authority may
# vouch for), loopback, and the machine's name under .local.
names() {
  local host
  host=$(hostname -s 2>/dev/null || hostname)
  echo "DNS:localhost"
  [ -z "$host" ] || echo "DNS:$host.local"
  echo "IP:127.0.0.1"
  echo "IP:::1"
  for address in $(hostname -I 2>/dev/null); do
    case "$address" in
      10.* | 192.168.* | 172.1[6-9].* | 172.2[0-9].* | 172.3[01].*) echo "IP:$address" ;;
      fc* | fd*) echo "IP:$address" ;;
    esac
  done
}
wanted=$(names | sort -u | paste -sd, -)

if [ ! -s arena-ca.key ] || [ ! -s arena-ca.crt ]; then
  echo "Making this machine's certificate authority in $dir/arena-ca.crt" >&2
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
    -keyout arena-ca.key -out arena-ca.crt -subj "/O=Arena/CN=Arena local network ($(hostname))" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "nameConstraints=critical,permitted;IP:10.0.0.0/255.0.0.0,permitted;IP:172.16.0.0/255.240.0.0,permitted;IP:192.168.0.0/255.255.0.0,permitted;IP:127.0.0.0/255.0.0.0,permitted;IP:0:0:0:0:0:0:0:1/FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF,permitted;IP:FC00:0:0:0:0:0:0:0/FE00:0:0:0:0:0:0:0,permitted;DNS:localhost,permitted;DNS:local" \
    2>/dev/null
  rm -f server.crt
fi

if [ ! -s server.crt ] || [ "$(cat server.names 2>/dev/null)" != "$wanted" ] ||
  ! openssl x509 -in server.crt -noout -checkend 2592000 >/dev/null; then
  echo "Making the server's certificate for $wanted" >&2
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key \
    -out server.csr -subj "/O=Arena/CN=Arena on the local network" 2>/dev/null
  openssl x509 -req -in server.csr -CA arena-ca.crt -CAkey arena-ca.key -CAcreateserial \
    -days 397 -out server.crt -extfile <(printf '%s\n' \
      "basicConstraints=critical,CA:FALSE" \
      "keyUsage=critical,digitalSignature" \
      "extendedKeyUsage=serverAuth" \
      "subjectAltName=$wanted") 2>/dev/null
  rm -f server.csr
  echo "$wanted" >server.names
fi
