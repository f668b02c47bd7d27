# The library's release, as getVersion's text names it. Its leading number
# (major.minor.patch) is the project's version: the shared library's file name
# carries it whole and its soname the major number, so a release that breaks
# callers raises the major number here and nowhere else.
set(ORV_RELEASE "3.0.1b_rc1")

string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" ORV_RELEASE_NUMBER "${ORV_RELEASE}")
if(NOT ORV_RELEASE_NUMBER)
  message(FATAL_ERROR "ORV_RELEASE \"${ORV_RELEASE}\" does not start with major.minor.patch")
endif()
