#!/bin/sh
# dpkg-shlibdeps for the package without the UNO plugin: LibreOffice is only
# recommended, since the program starts and works without it.
for a in "$@"; do
    shift
    case "$a" in
        */tomarel_uno.so) ;;
        *) set -- "$@" "$a" ;;
    esac
done
exec dpkg-shlibdeps "$@"
