# A drag source for the window tests: offers its first argument as
# "text/uri-list", as a file manager offers dropped files, from a small
# window at the right edge of the screen. Prints "ready" once it is shown,
# and ends by itself when the test program (process id in the second
# argument) is gone, so a killed test leaves nothing behind.
package require Tk
package require tkdnd

lassign $argv uri_list test_program
wm geometry . 200x150+1000+100
label .source -text source -background yellow
pack .source -fill both -expand 1
tkdnd::drag_source register .source text/uri-list
bind .source <<DragInitCmd>> {list copy text/uri-list $::uri_list}

proc watch_test_program {} {
  if {![file exists /proc/$::test_program]} {
    exit 0
  }
  after 500 watch_test_program
}
watch_test_program

update
puts ready
flush stdout
