;;; emacs_client.el --- Emacs with eglot as a real client of the installed vorn-ls, run by tests/emacs_eglot.sh  -*- lexical-binding: t; -*-
;; Opens $VORN_FILE (CRLF line ends: Emacs reads it in its DOS mode and shows LF), waits for
;; the server's diagnostics, asks for a hover, shuts the server down, and checks the mode's
;; colours; writes what it saw to $VORN_RESULT as it sees it, and a step's error as that step's
;; line ("error STEP: ..."), the next steps still taken.

(setq package-directory-list (list "/usr/share/emacs/site-lisp/elpa"))
(package-initialize)
(require 'eglot)
;; As Debian's Emacs starts: the site-wide Lisp folder on the load path, each file of
;; site-start.d loaded.
(push (getenv "VORN_SITE_LISP") load-path)
(load (getenv "VORN_START_UP") nil t)
;; The file stands in a folder of no project: the folder serves as one.
(setq project-find-functions (list (lambda (dir) (cons 'transient dir))))

(defconst vorn-test-result (getenv "VORN_RESULT"))
(write-region "" nil vorn-test-result nil 'silent)
(defun vorn-test-say (format-string &rest arguments)
  ;; LF line ends, whatever the buffer current at the time has.
  (let ((coding-system-for-write 'utf-8-unix))
    (write-region (concat (apply #'format format-string arguments) "\n") nil vorn-test-result t 'silent)))
(defmacro vorn-test-step (name &rest body)
  "Runs BODY; an error in it is said as NAME's line instead of ending Emacs."
  (declare (indent 1))
  `(condition-case failure (progn ,@body)
     (error (vorn-test-say "error %s: %s" ,name (error-message-string failure)))))
;; How long the server may take over each answer. Eglot's own limits suit a person at a desk
;; (1.5 s for the answer to shutdown): on a loaded machine the test waits as long as it lets
;; the server start, and a server that never answers still fails it.
(defconst vorn-test-patience 30)

(find-file (getenv "VORN_FILE"))
(vorn-test-say "mode %s %s" major-mode buffer-file-coding-system)
(vorn-test-step "diagnostics"
  (eglot-ensure)
  (run-hooks 'post-command-hook)
  (let ((deadline (+ (float-time) vorn-test-patience)))
    (while (and (< (float-time) deadline) (< (length (flymake-diagnostics)) 3))
      (accept-process-output nil 0.1)))
  (dolist (diagnostic (flymake-diagnostics))
    (vorn-test-say "diagnostic %d:%d %s" (line-number-at-pos (flymake-diagnostic-beg diagnostic))
                   (save-excursion (goto-char (flymake-diagnostic-beg diagnostic)) (current-column))
                   (flymake-diagnostic-text diagnostic))))
(let ((server (eglot-current-server)))
  (vorn-test-step "hover"
    (let ((hover (jsonrpc-request server :textDocument/hover
                                  (list :textDocument (eglot--TextDocumentIdentifier)
                                        :position (list :line 0 :character 7))
                                  :timeout vorn-test-patience)))
      (vorn-test-say "hover %s" (replace-regexp-in-string "\n" " " (plist-get (plist-get hover :contents) :value)))))
  (vorn-test-step "shutdown"
    (eglot-shutdown server nil vorn-test-patience)
    (vorn-test-say "shut down %s" (process-live-p (jsonrpc--process server)))))

;; The mode's colours: a #! first line is a comment, print a keyword, a number a constant.
(vorn-test-step "faces"
  (with-temp-buffer
    (insert "#!/usr/bin/env vorn\nprint 5abc; fun \"a\\\"b\";\n")
    (vorn-mode)
    (font-lock-ensure)
    (dolist (probe '(("#!" . 1) ("print" . 0) ("5abc" . 0) ("fun" . 0) ("\"a" . 0)))
      (goto-char (point-min))
      (search-forward (car probe) nil nil (if (equal (car probe) "#!") 1 1))
      (let ((face (get-text-property (+ (match-beginning 0) (cdr probe)) 'face)))
        (vorn-test-say "face %s %s" (car probe) (if (listp face) (car face) face))))))

(kill-emacs 0)
