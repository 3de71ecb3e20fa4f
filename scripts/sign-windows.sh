#!/usr/bin/env bash
# sign-windows.sh FILE: signs a Windows program in place with osslsigncode (Authenticode), with the
# certificate SIGN_CERT (PEM or DER) and its private key SIGN_KEY (PEM or DER, unencrypted).
# The signing time is SOURCE_DATE_EPOCH, so the same inputs give the same bytes; SIGN_TIMESTAMP=<url>
# adds a timestamp server's countersignature instead, which keeps the signature valid after the
# certificate expires.
set -euo pipefail
file=$1
: "${SIGN_CERT:?sign-windows.sh: SIGN_CERT is not set}" "${SIGN_KEY:?sign-windows.sh: SIGN_KEY is not set}"
when=()
if [ -n "${SIGN_TIMESTAMP:-}" ]; then
  when=(-ts "$SIGN_TIMESTAMP")
elif [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  when=(-time "$SOURCE_DATE_EPOCH")
fi
rm -f "$file.signed"
osslsigncode sign -certs "$SIGN_CERT" -key "$SIGN_KEY" -h sha256 -n "Quellmar" "${when[@]}" \
  -in "$file" -out "$file.signed" >/dev/null
mv "$file.signed" "$file"
