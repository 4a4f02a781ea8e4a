;;; emacs_client.el --- Emacs with eglot as a real client of the installed vorn-ls, run by tests/emacs_eglot.sh  -*- lexical-binding: t; -*-
;; Opens $VORN_FILE (CRLF line ends: Emacs reads it in its DOS mode and shows LF), waits for
;; the server's diagnostics, asks for a hover, shuts the server down, and checks the mode's
;; colours; writes what it saw to $VORN_RESULT.

(setq package-directory-list (list "/usr/share/emacs/site-lisp/elpa"))
(package-initialize)
(require 'eglot)
;; As Debian's Emacs starts: the site-wide Lisp folder on the load path, each file of
;; site-start.d loaded.
(push (getenv "VORN_SITE_LISP") load-path)
(load (getenv "VORN_START_UP") nil t)
;; The file stands in a folder of no project: the folder serves as one.
(setq project-find-functions (list (lambda (dir) (cons 'transient dir))))

(defvar vorn-test-lines nil)
(defun vorn-test-say (format-string &rest arguments)
  (push (apply #'format format-string arguments) vorn-test-lines))

(find-file (getenv "VORN_FILE"))
(vorn-test-say "mode %s %s" major-mode buffer-file-coding-system)
(eglot-ensure)
(run-hooks 'post-command-hook)
(let ((deadline (+ (float-time) 20)))
  (while (and (< (float-time) deadline) (< (length (flymake-diagnostics)) 3))
    (accept-process-output nil 0.1)))
(dolist (diagnostic (flymake-diagnostics))
  (vorn-test-say "diagnostic %d:%d %s" (line-number-at-pos (flymake-diagnostic-beg diagnostic))
                 (save-excursion (goto-char (flymake-diagnostic-beg diagnostic)) (current-column))
                 (flymake-diagnostic-text diagnostic)))
(let* ((server (eglot-current-server))
       (hover (jsonrpc-request server :textDocument/hover
                               (list :textDocument (eglot--TextDocumentIdentifier)
                                     :position (list :line 0 :character 7)))))
  (vorn-test-say "hover %s" (replace-regexp-in-string "\n" " " (plist-get (plist-get hover :contents) :value)))
  (eglot-shutdown server)
  (vorn-test-say "shut down %s" (process-live-p (jsonrpc--process server))))

;; The mode's colours: a #! first line is a comment, print a keyword, a number a constant.
(with-temp-buffer
  (insert "#!/usr/bin/env vorn\nprint 5abc; fun \"a\\\"b\";\n")
  (vorn-mode)
  (font-lock-ensure)
  (dolist (probe '(("#!" . 1) ("print" . 0) ("5abc" . 0) ("fun" . 0) ("\"a" . 0)))
    (goto-char (point-min))
    (search-forward (car probe) nil nil (if (equal (car probe) "#!") 1 1))
    (let ((face (get-text-property (+ (match-beginning 0) (cdr probe)) 'face)))
      (vorn-test-say "face %s %s" (car probe) (if (listp face) (car face) face)))))

(with-temp-file (getenv "VORN_RESULT")
  (insert (mapconcat #'identity (nreverse vorn-test-lines) "\n") "\n"))
(kill-emacs 0)
