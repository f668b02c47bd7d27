#!/bin/sh
# Writes, from rpcgen's header of the switch RPC program, a header that gives
# every routine rpcgen makes for the program (the XDR routines and the client
# stubs) the prefix bare_. The bare references build their own copy of those
# routines with it and call them under the same names.
#
#   bare_names.sh remapi.h bare_names.h
set -eu
{
echo "/* Made by bare_names.sh from $(basename "$1"). */"
sed -n -e 's/^extern  *bool_t  *\(xdr_[A-Za-z0-9_]*\) *(.*/\1/p' \
       -e 's/^extern  *enum clnt_stat  *\([A-Za-z0-9_]*\) *(.*/\1/p' "$1" |
  sort -u | awk '{ print "#define " $1 " bare_" $1 }'
} > "$2"
